#include "core/base/bytes.h"

namespace kv {

Bytes take_or_copy(SharedBytes&& shared) {
  SharedBytes held = std::move(shared);
  if (!held) return {};
  if (held.use_count() == 1) {
    // Sole owner: the buffer was only const to guard the cache's readers.
    return std::move(const_cast<Bytes&>(*held));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  return *held;
}

}  // namespace kv
