// The decoded bytes of one entry as they arrive. Header sizes are untrusted:
// the buffer starts at what the compressed data plausibly yields and, as the
// output passes it, at least doubles each time it grows, never past the
// declared size. Its share of the decode budget grows with it, so a header
// that claims more than the data produces holds no more than the data earned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/decode_budget.h"

namespace kv::zip {

class OutputBuffer {
 public:
  // `declared` must already be known to fit in memory (see kMaxEntryBytes).
  // `grant` is the entry's share of the decode budget, kept at the buffer's
  // size; it must outlive the buffer.
  OutputBuffer(std::uint64_t declared, std::size_t compressed_size, DecodeGrant& grant);

  // Allocates the first stretch; fails only when memory runs out.
  Status start();

  // Makes room for `more` bytes after the first `used`. Fails with the size
  // error when that would pass the declared size.
  Status make_room(std::size_t used, std::size_t more);

  std::uint8_t* data() { return bytes_.data(); }
  std::size_t capacity() const { return bytes_.size(); }
  std::uint64_t declared() const { return declared_; }

  // The first `used` bytes; fails unless `used` is the declared size.
  Result<Bytes> finish(std::size_t used) &&;

 private:
  Status resize(std::size_t size);

  Bytes bytes_;
  std::uint64_t declared_;
  std::size_t first_size_;
  DecodeGrant* grant_;
};

Error larger_than_declared();
Error smaller_than_declared();

}  // namespace kv::zip
