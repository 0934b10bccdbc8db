// Finishing requests of the app:// scheme. WebKit must be answered on the GTK
// main thread; a reply made elsewhere hops there first.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/command_bridge.h"

namespace kv::app {

// The headers `reply` goes out with, which are all that fetch() sees: its
// content type, no caching, and its policy when it has one. Caller owns them.
SoupMessageHeaders* scheme_response_headers(const shell::HttpReply& reply);

// Answers `request` now; main thread only.
void finish_scheme_request(WebKitURISchemeRequest* request, shell::HttpReply reply);

// A sink, callable once from any thread, that answers `request` on the main
// loop. It holds a reference to the request until then.
shell::HttpReplySink main_loop_reply(WebKitURISchemeRequest* request);

// The request's body and its Content-Type header.
std::string scheme_request_body(WebKitURISchemeRequest* request);
std::string scheme_request_content_type(WebKitURISchemeRequest* request);

}  // namespace kv::app
