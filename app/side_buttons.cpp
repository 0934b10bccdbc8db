#include "app/side_buttons.h"

#include <cmath>

namespace kv::app {
namespace {

constexpr guint kXBackButton = 8;
constexpr guint kXForwardButton = 9;

// The DOM button number of a side button, or -1 for any other button.
int dom_button(guint x_button) {
  if (x_button == kXBackButton) return shell::kBackButton;
  if (x_button == kXForwardButton) return shell::kForwardButton;
  return -1;
}

// The DOM bit of a button in the `buttons` mask.
int dom_bit(int button) { return button == shell::kBackButton ? 8 : 16; }

// The DOM bits of the main, secondary and middle buttons held.
int main_buttons(GdkModifierType state) {
  int bits = 0;
  if ((state & GDK_BUTTON1_MASK) != 0) bits |= 1;
  if ((state & GDK_BUTTON3_MASK) != 0) bits |= 2;
  if ((state & GDK_BUTTON2_MASK) != 0) bits |= 4;
  return bits;
}

}  // namespace

SideButtons::SideButtons(GtkWidget* web_view, DesktopEvents& events) : events_(events) {
  // Connected before the web view's own handlers, which run last.
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(&SideButtons::on_button), this);
  g_signal_connect(web_view, "button-release-event", G_CALLBACK(&SideButtons::on_button), this);
  g_signal_connect(web_view, "scroll-event", G_CALLBACK(&SideButtons::on_scroll), this);
  // A release the web view never sees (the grab broken, the window left
  // while a button is held) would otherwise leave every later wheel held.
  g_signal_connect(web_view, "grab-broken-event", G_CALLBACK(&SideButtons::on_lost), this);
  g_signal_connect(web_view, "focus-out-event", G_CALLBACK(&SideButtons::on_lost), this);
}

gboolean SideButtons::on_lost(GtkWidget* /*widget*/, GdkEvent* /*event*/, SideButtons* self) {
  self->held_ = 0;
  return FALSE;
}

shell::PointerAt SideButtons::pointer_at(GtkWidget* widget, double x_root, double y_root,
                                         GdkModifierType state) const {
  // From the screen, as the event may come through a window of the widget's.
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &origin_x, &origin_y);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    origin_x += allocation.x;
    origin_y += allocation.y;
  }
  return {static_cast<int>(std::lround(x_root)) - origin_x,
          static_cast<int>(std::lround(y_root)) - origin_y, main_buttons(state) | held_,
          (state & GDK_CONTROL_MASK) != 0};
}

gboolean SideButtons::on_button(GtkWidget* widget, GdkEventButton* event, SideButtons* self) {
  const int button = dom_button(event->button);
  if (button < 0) return FALSE;
  // A quick second or third press comes twice, the second time as a double
  // or triple press: one press is sent.
  if (event->type == GDK_BUTTON_PRESS) {
    self->held_ |= dom_bit(button);
  } else if (event->type == GDK_BUTTON_RELEASE) {
    self->held_ &= ~dom_bit(button);
  } else {
    return TRUE;
  }
  const auto state = static_cast<GdkModifierType>(event->state);
  self->events_.push(
      shell::mouse_button_event(event->type == GDK_BUTTON_PRESS, button,
                                self->pointer_at(widget, event->x_root, event->y_root, state)));
  return TRUE;
}

gboolean SideButtons::on_scroll(GtkWidget* widget, GdkEventScroll* event, SideButtons* self) {
  if (self->held_ == 0) return FALSE;
  double dx = 0;
  double dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      dy = -1;
      break;
    case GDK_SCROLL_DOWN:
      dy = 1;
      break;
    case GDK_SCROLL_LEFT:
      dx = -1;
      break;
    case GDK_SCROLL_RIGHT:
      dx = 1;
      break;
    case GDK_SCROLL_SMOOTH:
      dx = event->delta_x;
      dy = event->delta_y;
      break;
  }
  // A smooth scroll's end comes as a turn of nothing.
  if (dx == 0 && dy == 0) return TRUE;
  const auto state = static_cast<GdkModifierType>(event->state);
  self->events_.push(
      shell::wheel_event(dx, dy, self->pointer_at(widget, event->x_root, event->y_root, state)));
  return TRUE;
}

}  // namespace kv::app
