// Files dragged from outside onto the web view become the page's drag-and-drop
// events (enter, over, drop, leave) instead of a navigation to the file.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/desktop_events.h"

namespace kv::app {

class DropTracker {
 public:
  // Takes over GTK's drag-and-drop signals of `web_view` for file drags that
  // come from other programs; drags inside the page stay the web view's.
  DropTracker(GtkWidget* web_view, DesktopEvents& events);
  DropTracker(const DropTracker&) = delete;
  DropTracker& operator=(const DropTracker&) = delete;

 private:
  static gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                            DropTracker* self);
  static void on_leave(GtkWidget* widget, GdkDragContext* context, guint time, DropTracker* self);
  static gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                          DropTracker* self);
  static void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                      GtkSelectionData* data, guint info, guint time, DropTracker* self);
  static gboolean after_leave(gpointer self);

  bool is_file_drag(GdkDragContext* context) const;
  void reset();

  DesktopEvents& events_;
  GdkAtom uri_list_;
  bool tracking_ = false;  // a file drag is over the view
  bool entered_ = false;   // its enter event has been sent
  bool dropping_ = false;  // its drop is waiting for the paths
  int requests_ = 0;       // our data requests not yet answered
  int x_ = 0;
  int y_ = 0;
};

}  // namespace kv::app
