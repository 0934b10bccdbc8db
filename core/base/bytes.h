// Byte buffers. Pages, thumbnails and resized pages are shared between the
// caches and the replies: a reply holds a reference to the same bytes, never
// a copy, and the bytes are never changed once shared.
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

}  // namespace kv
