// Decoding of one complete Brotli stream (RFC 7932).
#pragma once

#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv::shell {

// The decoded bytes; an error when the stream is damaged or ends early.
Result<Bytes> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace kv::shell
