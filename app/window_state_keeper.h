// Keeps one window's geometry across runs: restores it from the window-state
// file when the window is created and writes it back when the window closes.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "app/window_state.h"

namespace kv::app {

class WindowStateKeeper {
 public:
  // An empty `file` keeps nothing.
  WindowStateKeeper(GtkWindow* window, std::string label, std::filesystem::path file);
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

  // Applies the saved state to the not yet shown window: size, position (when
  // it lies on a monitor), decorations, maximized and full screen. A window
  // saved visible is shown as always; one saved hidden is shown too, since a
  // hidden window could never be closed and the process would never end.
  void restore();
  // Writes the window's state, keeping other labels' entries in the file.
  void save();

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, WindowStateKeeper* self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event,
                                  WindowStateKeeper* self);
  static gboolean sample_geometry(gpointer self);

  bool in_normal_state() const;
  void record_normal_geometry();

  GtkWindow* window_;
  std::string label_;
  std::filesystem::path file_;
  WindowState state_;
  GdkWindowState gdk_state_ = static_cast<GdkWindowState>(0);
  bool sample_pending_ = false;
};

}  // namespace kv::app
