// The desktop shell: GTK, the one window with its web view, and the event loop.
#pragma once

#include "app/app_context.h"

namespace kv::app {

// Opens the context's window on the embedded page and runs the GTK main loop
// until the window closes; returns the exit status (0, or 1 when GTK cannot
// start).
int run_shell(const AppContext& context);

}  // namespace kv::app
