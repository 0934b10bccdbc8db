// The command host's normal end: SIGTERM or SIGINT.
#pragma once

namespace kv::host {

// Blocks SIGTERM and SIGINT and starts one thread that waits for them; on
// either it removes this process's temporary folder and then ends the process
// by that signal, as it would have without us. Call first in main, before any
// other thread starts, so every thread inherits the blocked mask.
void handle_stop_signals();

}  // namespace kv::host
