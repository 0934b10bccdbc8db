/*
 * Finds where an entry's data begins by reading the fixed 30-byte local header at the central
 * record's offset and checking its signature. It then skips the header's own name and extra field,
 * and confirms that the compressed data, counted from there, fits in the source.
 */
#include "core/sources/archives/zip/local_header.h"

#include <cstddef>

#include "core/base/little_endian.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalHeaderSize = 30;

}  // namespace

Result<std::uint64_t> entry_data_offset(const ByteSource& source, const CentralEntry& entry) {
  std::uint8_t header[kLocalHeaderSize];
  // Comparing by subtraction avoids an overflow when the offset is huge.
  if (entry.local_header_offset > source.size() ||
      source.size() - entry.local_header_offset < kLocalHeaderSize) {
    return invalid_archive("Local file header lies outside the archive");
  }
  Status read = source.read_at(entry.local_header_offset, header);
  if (!read.ok()) {
    return std::move(read).take_error();
  }
  if (load_u32(header, 0) != kLocalSignature) {
    return invalid_archive("Invalid local file header signature");
  }
  // Bytes 26 and 28 give the local name and extra lengths. For example, offset 100 with name 8 and
  // extra 4 gives 100 + 30 + 8 + 4 = 142.
  const std::uint64_t data_offset =
      entry.local_header_offset + kLocalHeaderSize + load_u16(header, 26) + load_u16(header, 28);
  if (data_offset > source.size() || entry.compressed_size > source.size() - data_offset) {
    return invalid_archive("Entry data lies outside the archive");
  }
  return data_offset;
}

}  // namespace kv::zip
