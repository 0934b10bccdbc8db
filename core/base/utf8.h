// UTF-8 validation and repair.
#pragma once

#include <string>
#include <string_view>

namespace kv {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal ill-formed subpart with U+FFFD, the way browsers
// decode UTF-8; valid input comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kv
