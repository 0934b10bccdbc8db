// The desktop program from start to exit.
#pragma once

namespace kv::app {

// Builds the application context on a thread with an 8 MiB stack, then runs
// the shell until its window closes. Returns the process exit status: 0 after
// the window closed, 101 when the context could not be built, 1 when the
// shell could not start. When the window has closed, this process's temporary
// folder is removed.
int run();

}  // namespace kv::app
