// The app:// scheme: the embedded front-end files, the core's commands under
// /ipc/ and the shell facilities under /shell/, all on the page's own origin.
#pragma once

#include <webkit2/webkit2.h>

#include "app/shell_facilities.h"

namespace kv::app {

// Registers the scheme on `context` as secure and CORS-enabled. `facilities`
// must outlive the context.
void register_app_scheme(WebKitWebContext* context, ShellFacilities& facilities);

}  // namespace kv::app
