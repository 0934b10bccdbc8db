// The entries' places in the archive. Every entry of a real Zip has bytes of
// its own: its local header and data lie apart from every other entry's and
// before the central directory. A directory whose records point several
// entries at one compressed stream would have one small file unpack to many
// times its size, so such an archive is refused as a whole.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/result.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/central_entry.h"

namespace kv::zip {

// Fails with "invalid Zip archive: Entry data overlaps another entry" or
// "invalid Zip archive: Entry data overlaps the central directory". An entry
// whose local header cannot be read is passed over: it can never be read, and
// opening it gives its own error. Notes each readable entry's data offset.
Status check_entry_layout(const ByteSource& source, std::span<CentralEntry> entries,
                          std::uint64_t directory_offset);

}  // namespace kv::zip
