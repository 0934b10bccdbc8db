// Headers that libarchive would allocate for beyond what they hold. Its 7z
// reader sizes its tables (pack streams, folders, unpack streams, files) from
// the counts a header declares before it reads what they count, and fills
// some of them at once: a header of a few hundred bytes declaring 10^8
// streams costs half a gigabyte, one declaring 10^8 folders seconds. So every
// 7z archive's header is walked before libarchive opens it, as libarchive
// reads it, and refused when a count is more than the bytes after it can
// hold, or when the tables libarchive would make for it pass
// kMost7zHeaderTableBytes. A packed (encoded) header is unpacked here first,
// to at most kMost7zHeaderBytes; one packed by anything but LZMA, LZMA2 or
// copying is refused, one that is encrypted is left to libarchive, which
// refuses it before unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/result.h"

namespace kv {

// A header (as stored, or unpacked) may be this long: far above the few
// megabytes of a book of a hundred thousand pages.
inline constexpr std::size_t kMost7zHeaderBytes = std::size_t{64} << 20;
// What libarchive may set aside for the tables of one header: about 700,000
// entries.
inline constexpr std::uint64_t kMost7zHeaderTableBytes = std::uint64_t{64} << 20;

// Reads `size` bytes at `offset` of the archive into `out`; fewer (or none)
// past its end.
class SevenZipBytes {
 public:
  virtual ~SevenZipBytes() = default;
  virtual std::uint64_t size() const = 0;
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// Fails with "Damaged 7-Zip archive" when a count is more than the header can
// hold, "7-Zip archive header is too large" past the limits above, and
// "Unsupported 7-Zip header compression" for a header packed otherwise. An
// archive that libarchive refuses on its own before it allocates for the
// header (no 7z signature at the start, a damaged start header, a header
// outside the file) passes.
Status check_7z_header(const SevenZipBytes& archive);

// The same over an archive's bytes, for tests and fuzzing.
Status check_7z_header_bytes(std::span<const std::uint8_t> archive);

}  // namespace kv
