// The most bytes one archive entry may unpack to. Sizes recorded in archive
// headers are not trusted; readers stop with kEntryTooLargeText once the data
// they actually produced would pass this bound.
#pragma once

#include <cstddef>

namespace kv {

inline constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 30;

// Also the text for a failed allocation while gathering an entry.
inline constexpr char kEntryTooLargeText[] = "Not enough memory";

}  // namespace kv
