// Which addresses the shell hands to the system instead of the web view.
#pragma once

#include <string_view>

namespace kv::shell {

// True for http:, https:, mailto: and tel: addresses (scheme case ignored).
bool is_external_link(std::string_view url);

}  // namespace kv::shell
