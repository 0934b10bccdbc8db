// Serving the embedded front-end files, the same from the desktop program's
// app:// scheme and from the command host.
#pragma once

#include <string>
#include <string_view>

#include "shell/command_bridge.h"
#include "shell/embedded_file_store.h"

namespace kv::shell {

// Sent with every front-end file, so the page and its workers run only the
// program's own scripts (wasm may compile; no inline script, no eval), show
// images of their own origin, blob: and data:, and reach only their origin.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
    "img-src 'self' blob: data:; style-src 'self'; font-src 'self' data:; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'";

// Whether a request whose Accept-Encoding header is `accept_encoding` takes a
// Brotli body: "br" or "*" listed with a weight above zero, and "br" not
// refused by name.
bool accepts_brotli(std::string_view accept_encoding);

// The front-end file stored under `path` with its content type and the
// policy, as stored (Content-Encoding "br") for kBrotli, decoded for
// kIdentity; 404 "not found" when there is none.
HttpReply front_end_file_reply(const std::string& path, FileEncoding encoding);

}  // namespace kv::shell
