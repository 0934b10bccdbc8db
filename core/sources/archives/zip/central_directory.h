// The central directory: found through the end record (and the zip64 end
// record when there is one), parsed whole, names decoded, and the entries
// checked to lie apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/sources/archives/zip/byte_source.h"

namespace kv::zip {

// One central-directory record; sizes and offset already taken from the
// zip64 extra field where the record defers to it.
struct CentralEntry {
  std::string name;
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

// The records in directory order. Fails with "invalid Zip archive: ..." when
// there is no end record, the directory is damaged or lies outside the data,
// or two entries share bytes (check_entry_layout).
Result<std::vector<CentralEntry>> read_central_directory(const ByteSource& source);

}  // namespace kv::zip
