// Decoders for the compression methods the reader supports. Each turns an
// entry's whole compressed data into exactly `declared` bytes or fails with
// "invalid Zip archive: ..." (or "unsupported Zip archive: ..." when memory
// runs out). `declared` must already be known to fit in memory. `grant` is the
// entry's share of the decode budget, grown with the output buffer (see
// OutputBuffer).
#pragma once

#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/decode_budget.h"

namespace kv::zip {

enum Method : std::uint16_t {
  kStored = 0,
  kDeflate = 8,
  kDeflate64 = 9,
  kBzip2 = 12,
  kLzma = 14,
  kZstandard = 93,
  kXz = 95,
};

bool is_supported_method(std::uint16_t method);

// Any supported method but stored, which the archive copies directly.
// `flags` is the entry's general-purpose bit field (LZMA reads bit 1).
Result<Bytes> decode_entry_data(std::uint16_t method, std::uint16_t flags,
                                std::span<const std::uint8_t> data, std::uint64_t declared,
                                DecodeGrant& grant);

Result<Bytes> decode_deflate(std::span<const std::uint8_t> data, std::uint64_t declared,
                             DecodeGrant& grant);
Result<Bytes> decode_bzip2(std::span<const std::uint8_t> data, std::uint64_t declared,
                           DecodeGrant& grant);
// Zip's LZMA layout: version (2 bytes), properties size (2 bytes, 5), the
// properties, then the raw stream; `end_marker` is flag bit 1.
Result<Bytes> decode_lzma(std::span<const std::uint8_t> data, std::uint64_t declared,
                          bool end_marker, DecodeGrant& grant);
Result<Bytes> decode_xz(std::span<const std::uint8_t> data, std::uint64_t declared,
                        DecodeGrant& grant);
Result<Bytes> decode_zstd(std::span<const std::uint8_t> data, std::uint64_t declared,
                          DecodeGrant& grant);

}  // namespace kv::zip
