// The mouse's back and forward buttons (X buttons 8 and 9) on their way to
// the page as shell events, with the wheel turned while one of them is held.
// The web view gives the page a side button's press and release as the main
// button's (button 0, with no bit in buttons); and a wheel it kept would reach
// the page out of order with a press and release sent this way.
#pragma once

#include <gtk/gtk.h>

#include "app/desktop_events.h"
#include "shell/shell_events.h"

namespace kv::app {

class SideButtons {
 public:
  // Takes the side buttons' presses and releases of `web_view`, and its wheel
  // while one of them is held; all else stays the web view's.
  SideButtons(GtkWidget* web_view, DesktopEvents& events);
  SideButtons(const SideButtons&) = delete;
  SideButtons& operator=(const SideButtons&) = delete;

 private:
  static gboolean on_button(GtkWidget* widget, GdkEventButton* event, SideButtons* self);
  static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, SideButtons* self);
  static gboolean on_lost(GtkWidget* widget, GdkEvent* event, SideButtons* self);

  shell::PointerAt pointer_at(GtkWidget* widget, double x_root, double y_root,
                              GdkModifierType state) const;

  DesktopEvents& events_;
  int held_ = 0;  // the DOM bits of the side buttons held
};

}  // namespace kv::app
