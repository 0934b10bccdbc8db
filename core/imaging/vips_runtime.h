// The image library, started once for the whole process. Every imaging entry
// point calls ensure_vips() first; it is safe from any thread.
#pragma once

#include <string>

namespace kv {

// Starts the library on first use with one thread per pipeline and no
// operation cache (parallelism comes from the callers' threads), and with every
// loader marked untrusted blocked, so no general-purpose converter ever parses
// page data. Returns the library's message when it cannot start.
const std::string& ensure_vips();

}  // namespace kv
