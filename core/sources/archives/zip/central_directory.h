// The central directory: found through the end record (and the zip64 end
// record when there is one), parsed whole, names decoded, and the entries
// checked to lie apart.
#pragma once

#include <vector>

#include "core/base/result.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/central_entry.h"

namespace kv::zip {

// The records in directory order. Fails with "invalid Zip archive: ..." when
// there is no end record, the directory is damaged or lies outside the data,
// or two entries share bytes (check_entry_layout).
Result<std::vector<CentralEntry>> read_central_directory(const ByteSource& source);

}  // namespace kv::zip
