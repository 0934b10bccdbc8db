// What kind of book the current book is; archives are told apart by extension.
#pragma once

#include <cstdint>

namespace kv {

enum class ArchiveKind : std::uint8_t { kZip = 0, kRar = 1, kSevenZip = 2, kFolder = 3 };

}  // namespace kv
