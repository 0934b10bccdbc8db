// Drives a streaming decompressor over an entry's whole compressed data into
// exactly the declared number of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/decode_budget.h"

namespace kv::zip {

struct StepProgress {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  bool finished = false;  // the compressed stream has ended
};

// One library's decoder state. A step reads from `in` and writes to `out`;
// corrupt data is an "invalid Zip archive: ..." error.
class StreamStep {
 public:
  virtual ~StreamStep() = default;
  virtual Result<StepProgress> step(std::span<const std::uint8_t> in,
                                    std::span<std::uint8_t> out) = 0;
};

// Output past `declared`, a stream that ends short of it, and compressed
// data that runs out before the stream ends are all errors.
Result<Bytes> decode_stream(StreamStep& decoder, std::span<const std::uint8_t> in,
                            std::uint64_t declared, DecodeGrant& grant);

}  // namespace kv::zip
