// The most bytes one archive entry may unpack to. Sizes recorded in archive
// headers are not trusted; readers stop with kNotEnoughMemoryText once the data
// they actually produced would pass this bound, as they do when an allocation
// fails.
#pragma once

#include <cstddef>

namespace kv {

inline constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 30;

inline constexpr char kNotEnoughMemoryText[] = "Not enough memory";

}  // namespace kv
