// The content type a front-end file is served with, chosen by its extension.
#pragma once

#include <string_view>

namespace kv::shell {

// text/html, text/javascript (".js" and ".mjs", which module workers require),
// text/css, image/png; application/octet-stream for anything else.
std::string_view content_type_for(std::string_view path);

}  // namespace kv::shell
