#include "app/window_state_keeper.h"

#include <iostream>

namespace kv::app {
namespace {

// True when the rectangle overlaps a monitor, so a window restored there can
// be seen and reached.
bool on_some_monitor(int x, int y, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  GdkRectangle window{x, y, width, height};
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle monitor;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &monitor);
    if (gdk_rectangle_intersect(&window, &monitor, nullptr)) return true;
  }
  return false;
}

}  // namespace

WindowStateKeeper::WindowStateKeeper(GtkWindow* window, std::string label,
                                     std::filesystem::path file)
    : window_(window), label_(std::move(label)), file_(std::move(file)) {
  g_signal_connect(window, "configure-event", G_CALLBACK(&WindowStateKeeper::on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(&WindowStateKeeper::on_window_state),
                   this);
}

void WindowStateKeeper::restore() {
  gtk_window_get_default_size(window_, &state_.width, &state_.height);
  if (file_.empty()) return;
  WindowStates saved = read_window_states(file_);
  auto it = saved.find(label_);
  if (it == saved.end()) return;
  const WindowState& s = it->second;
  state_ = s;
  gtk_window_set_default_size(window_, s.width, s.height);
  if (on_some_monitor(s.x, s.y, s.width, s.height)) gtk_window_move(window_, s.x, s.y);
  gtk_window_set_decorated(window_, s.decorated ? TRUE : FALSE);
  if (s.maximized) gtk_window_maximize(window_);
  if (s.fullscreen) gtk_window_fullscreen(window_);
}

void WindowStateKeeper::save() {
  if (file_.empty()) return;
  if (in_normal_state()) record_normal_geometry();
  state_.maximized = (gdk_state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state_.fullscreen = (gdk_state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state_.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  state_.decorated = gtk_window_get_decorated(window_) != FALSE;
  WindowStates states = read_window_states(file_);
  states[label_] = state_;
  Status written = write_window_states(file_, states);
  if (!written.ok()) std::cerr << written.error() << "\n";
}

bool WindowStateKeeper::in_normal_state() const {
  return (gdk_state_ & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) == 0;
}

void WindowStateKeeper::record_normal_geometry() {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  if (x != state_.x || y != state_.y) {
    state_.prev_x = state_.x;
    state_.prev_y = state_.y;
    state_.x = x;
    state_.y = y;
  }
  gtk_window_get_size(window_, &state_.width, &state_.height);
}

// GTK updates the window's own size and position after the event's handlers,
// so they are read once the main loop is idle again.
gboolean WindowStateKeeper::on_configure(GtkWidget*, GdkEvent*, WindowStateKeeper* self) {
  if (!self->sample_pending_) {
    self->sample_pending_ = true;
    g_idle_add(&WindowStateKeeper::sample_geometry, self);
  }
  return FALSE;
}

gboolean WindowStateKeeper::sample_geometry(gpointer data) {
  auto* self = static_cast<WindowStateKeeper*>(data);
  self->sample_pending_ = false;
  if (self->in_normal_state()) self->record_normal_geometry();
  return G_SOURCE_REMOVE;
}

gboolean WindowStateKeeper::on_window_state(GtkWidget*, GdkEventWindowState* event,
                                            WindowStateKeeper* self) {
  self->gdk_state_ = event->new_window_state;
  return FALSE;
}

}  // namespace kv::app
