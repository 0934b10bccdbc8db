// The shell's native dialogs. Each shows without blocking the main loop and
// reports its answer through a callback on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/facility_args.h"

namespace kv::app {

using PathAnswer = std::function<void(std::optional<std::string>)>;

// Single selection; the chosen path as path text, or none when cancelled.
void show_open_file_dialog(GtkWindow* parent, const std::vector<shell::FileFilter>& filters,
                           PathAnswer answer);
void show_open_folder_dialog(GtkWindow* parent, PathAnswer answer);

// A yes/no question; true when yes was chosen. `kind` is "info", "warning" or
// "error".
void show_question(GtkWindow* parent, const std::string& message, const std::string& title,
                   const std::string& kind, std::function<void(bool)> answer);

// A message with an OK button; nothing waits for it to close.
void show_message(GtkWindow* parent, const std::string& message, const std::string& title);

}  // namespace kv::app
