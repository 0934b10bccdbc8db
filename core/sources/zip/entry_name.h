// Entry names as text: UTF-8 when the entry's flag bit 11 says so (ill-formed
// parts become U+FFFD), code page 437 otherwise.
#pragma once

#include <string>
#include <string_view>

namespace kv::zip {

std::string decode_entry_name(std::string_view raw, bool utf8_flag);

}  // namespace kv::zip
