// The most bytes one archive entry may unpack to, for every archive kind.
// Sizes recorded in archive headers are not trusted to be small: the Rar and
// 7z readers fail with kNotEnoughMemoryText when the header declares more
// than this bound (their libraries never deliver more than declared) or once
// the data they actually produced would pass it, as they do when an
// allocation fails; the Zip reader refuses an entry whose declared size
// passes it, in its own "unsupported Zip archive: ..." form, and never
// produces more than the declared size.
#pragma once

#include <cstddef>

namespace kv {

inline constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 30;

inline constexpr char kNotEnoughMemoryText[] = "Not enough memory";

}  // namespace kv
