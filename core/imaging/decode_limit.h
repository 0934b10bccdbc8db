// The one limit on decoded page memory that every decoder checks.
#pragma once

#include <cstdint>

namespace kv {

// The most bytes a decoded page may take, checked from its header before any
// pixels are decoded.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{512} << 20;

}  // namespace kv
