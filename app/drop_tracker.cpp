#include "app/drop_tracker.h"

#include <filesystem>

#include "core/base/path_text.h"

namespace kv::app {
namespace {

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    gchar* file = g_filename_from_uri(*uri, nullptr, nullptr);
    if (file == nullptr) continue;
    paths.push_back(path_text(std::filesystem::path(file)));
    g_free(file);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

DropTracker::DropTracker(GtkWidget* web_view, DesktopEvents& events)
    : events_(events), uri_list_(gdk_atom_intern_static_string("text/uri-list")) {
  // Connected before the web view's own handlers, which run last.
  g_signal_connect(web_view, "drag-motion", G_CALLBACK(&DropTracker::on_motion), this);
  g_signal_connect(web_view, "drag-leave", G_CALLBACK(&DropTracker::on_leave), this);
  g_signal_connect(web_view, "drag-drop", G_CALLBACK(&DropTracker::on_drop), this);
  g_signal_connect(web_view, "drag-data-received", G_CALLBACK(&DropTracker::on_data), this);
}

bool DropTracker::is_file_drag(GdkDragContext* context) const {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_) return true;
  }
  return false;
}

void DropTracker::reset() {
  tracking_ = false;
  entered_ = false;
  dropping_ = false;
}

gboolean DropTracker::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                guint time, DropTracker* self) {
  if (!self->is_file_drag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  self->x_ = x;
  self->y_ = y;
  if (!self->tracking_) {
    // The paths arrive in on_data, which then sends the enter event.
    self->tracking_ = true;
    ++self->requests_;
    gtk_drag_get_data(widget, context, self->uri_list_, time);
  } else if (self->entered_) {
    self->events_.push(shell::drag_over_event(x, y));
  }
  return TRUE;
}

void DropTracker::on_leave(GtkWidget* widget, GdkDragContext* /*context*/, guint /*time*/,
                           DropTracker* self) {
  if (!self->tracking_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends drag-leave just before drag-drop too; only a leave that no drop
  // follows is the page's leave.
  g_idle_add(&DropTracker::after_leave, self);
}

gboolean DropTracker::after_leave(gpointer data) {
  auto* self = static_cast<DropTracker*>(data);
  if (self->tracking_ && !self->dropping_) {
    if (self->entered_) self->events_.push(shell::drag_leave_event());
    self->reset();
  }
  return G_SOURCE_REMOVE;
}

gboolean DropTracker::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                              guint time, DropTracker* self) {
  if (!self->is_file_drag(context)) return FALSE;
  self->tracking_ = true;
  self->dropping_ = true;
  self->x_ = x;
  self->y_ = y;
  ++self->requests_;
  gtk_drag_get_data(widget, context, self->uri_list_, time);
  return TRUE;
}

void DropTracker::on_data(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/,
                          GtkSelectionData* data, guint /*info*/, guint time, DropTracker* self) {
  if (self->requests_ == 0) return;
  --self->requests_;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  if (!self->tracking_) return;
  std::vector<std::string> paths = dropped_paths(data);
  if (self->dropping_) {
    self->events_.push(shell::drag_drop_event(paths, self->x_, self->y_));
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->reset();
  } else if (!self->entered_) {
    self->entered_ = true;
    self->events_.push(shell::drag_enter_event(paths, self->x_, self->y_));
  }
}

}  // namespace kv::app
