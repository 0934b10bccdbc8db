#include "app/app_context.h"

#include <iostream>

#include "app/config_folder.h"
#include "app/window_state.h"
#include "shell/embedded_files.h"
#include "shell/identity.h"

namespace kv::app {

Result<AppContext> build_app_context() {
  if (shell::find_embedded_file("/index.html") == nullptr) {
    return Err("the embedded front end has no /index.html");
  }
  AppContext context{
      .window = {.label = "main",
                 .title = shell::kProductName,
                 .width = 900,
                 .height = 700,
                 .resizable = true,
                 .decorated = true},
      .start_uri = "app://localhost/index.html",
      .window_state_file = {},
  };
  auto folder = application_config_folder();
  if (folder.ok()) {
    context.window_state_file = *folder / kWindowStateFileName;
  } else {
    std::cerr << "the window state will not be kept: " << folder.error() << "\n";
  }
  return context;
}

}  // namespace kv::app
