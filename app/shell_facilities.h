// The shell facilities the page reaches under /shell/<name> in the desktop
// program: window title, file and folder dialogs, yes/no question, message,
// version, links to the system and the drag-and-drop event poll.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/desktop_events.h"
#include "core/base/json_reader.h"
#include "shell/command_bridge.h"

namespace kv::app {

class ShellFacilities {
 public:
  ShellFacilities(GtkWindow* window, DesktopEvents& events) : window_(window), events_(events) {}

  // Answers through `reply`, at once or, for dialogs and the event poll, once
  // the user or an event has answered. Main thread only.
  void handle(const std::string& name, const Json& args, shell::HttpReplySink reply);

 private:
  GtkWindow* window_;
  DesktopEvents& events_;
};

}  // namespace kv::app
