// Deflate64 (method 9): Deflate with a 64 KiB window, length code 285 as
// base 3 plus 16 extra bits, and distance codes 30 and 31 (14 extra bits).
// No library here decodes it, so the reader carries its own inflater.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/decode_budget.h"

namespace kv::zip {

// Decodes a whole Deflate64 stream into exactly `declared` bytes; corrupt or
// short data and a size other than `declared` are "invalid Zip archive: ...".
Result<Bytes> inflate64(std::span<const std::uint8_t> data, std::uint64_t declared,
                        DecodeGrant& grant);

}  // namespace kv::zip
