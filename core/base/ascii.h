// ASCII-only case handling: names and schemes are compared without case for
// A to Z alone, so other scripts are never folded.
#pragma once

#include <string_view>

namespace kv {

constexpr char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// True when `text` equals `lower` (already lower case) with A to Z folded.
constexpr bool equals_ascii_nocase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i])) {
      return false;
    }
  }
  return true;
}

// True when `text` ends with `lower_suffix` (already lower case), A to Z folded.
constexpr bool ends_with_ascii_nocase(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         equals_ascii_nocase(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

}  // namespace kv
