// Conversions between UTF-8 and wide text (wchar_t holds one code point on
// Linux, a UTF-16 unit elsewhere).
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Pairs of UTF-16 surrogates are joined; an unpaired surrogate or a value
// that is no Unicode code point becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);

// `utf8` must be valid UTF-8 (see is_valid_utf8).
std::wstring utf8_to_wide(std::string_view utf8);

}  // namespace kv
