// The application context: everything the shell needs to open its one window,
// built once at start before the shell runs.
#pragma once

#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace kv::app {

struct WindowConfig {
  std::string label;
  std::string title;
  int width;
  int height;
  bool resizable;
  bool decorated;
};

struct AppContext {
  WindowConfig window;
  // The page the window opens.
  std::string start_uri;
  // Where the window state is kept; empty when there is no configuration
  // folder, and then the state is neither restored nor saved.
  std::filesystem::path window_state_file;
};

// Fails when the embedded front end lacks its page.
Result<AppContext> build_app_context();

}  // namespace kv::app
