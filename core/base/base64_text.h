// Strict Base64 reading: the standard alphabet (A–Z, a–z, 0–9, "+", "/"),
// padded with "=" to a multiple of four characters, no blanks or line breaks.
// The library decoder skips characters it does not know, so arguments are
// checked here first. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// How many bytes `text` decodes to, without decoding it. Fails with what was
// found, as a phrase: "a string of 10 characters, not a multiple of 4" or
// "a string with a character outside Base64 at offset 7".
Result<std::size_t> base64_decoded_size(std::string_view text);

// The bytes of `text`, or base64_decoded_size's reason.
Result<Bytes> decode_base64(std::string_view text);

}  // namespace kv
