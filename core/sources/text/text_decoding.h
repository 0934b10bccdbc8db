// Turning the bytes of a text file into UTF-8 text, whatever its encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/bytes.h"

namespace kv {

// A UTF-8 byte order mark decides first; otherwise the character-set
// detector guesses from the input's first 256 KiB (cut at a line break), and
// a UTF-16 byte order mark overrides the guess. Never fails: each malformed sequence becomes
// U+FFFD.
std::string decode_text_bytes(std::string_view bytes);
std::string decode_text_bytes(const Bytes& bytes);

// The WHATWG name of the encoding that decode_text_bytes uses for input
// without a UTF-8 byte order mark ("UTF-8", "Shift_JIS", "UTF-16LE"...).
std::string_view detect_text_encoding(std::string_view bytes);

// `bytes` as Shift_JIS text, decoded as decode_text_bytes decodes it, or
// nothing when any sequence is malformed or unmapped.
std::optional<std::string> decode_shift_jis_exactly(std::string_view bytes);

}  // namespace kv
