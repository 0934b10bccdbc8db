// One central-directory record, as the directory reader hands it to the
// checks and readers that work on single entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv::zip {

// Sizes and offset already taken from the zip64 extra field where the record
// defers to it.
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
  // Where the data begins, found once at open from the local header; none
  // when that header cannot be read (opening the entry then says why).
  std::optional<std::uint64_t> data_offset;
};

}  // namespace kv::zip
