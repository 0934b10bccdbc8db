// The web view shows the embedded front end and nothing else.
#pragma once

#include <webkit2/webkit2.h>

namespace kv::app {

// Refuses every navigation away from app://localhost/ and every new window;
// links for the system go through the page's link opener instead.
void restrict_navigation(WebKitWebView* web_view);

}  // namespace kv::app
