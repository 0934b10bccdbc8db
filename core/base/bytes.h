// Byte buffers. Pages, thumbnails and resized pages are shared between the
// caches and the replies; a reply takes the buffer without copying when it
// holds the last reference.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

inline SharedBytes share_bytes(Bytes bytes) {
  return std::make_shared<const Bytes>(std::move(bytes));
}

// Moves the bytes out when `shared` is the only reference, copies otherwise.
// `shared` is empty afterwards either way.
Bytes take_or_copy(SharedBytes&& shared);

}  // namespace kv
