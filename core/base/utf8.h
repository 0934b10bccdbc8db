// UTF-8 validation and repair.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// One character decoded from UTF-8. An ill-formed sequence is U+FFFD over
// its maximal subpart (at least one byte), with `valid` false.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes taken from the input
  bool valid;
};

// The character starting at `pos` (which must be inside `bytes`).
Utf8Char decode_utf8_char(std::string_view bytes, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal ill-formed subpart with U+FFFD, the way browsers
// decode UTF-8; valid input comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kv
