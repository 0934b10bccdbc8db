// An entry's local header: where its data begins. The header repeats the
// entry's name and carries an extra field of its own, whose lengths may
// differ from the central record's.
#pragma once

#include <cstdint>

#include "core/base/result.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/central_directory.h"

namespace kv::zip {

// The offset of the entry's data. Fails with "invalid Zip archive: Local file
// header lies outside the archive", "... Invalid local file header
// signature", "... Entry data lies outside the archive" (its compressed size
// counted from there) or the source's "i/o error: ...".
Result<std::uint64_t> entry_data_offset(const ByteSource& source, const CentralEntry& entry);

}  // namespace kv::zip
