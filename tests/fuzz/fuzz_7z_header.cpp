// Feeds arbitrary bytes to the 7z header check alone (the walk over the
// header and the unpacking of a packed one), which runs before libarchive
// reads a header. Every other mutant has its start header's checksum mended,
// without which the check (as libarchive) reads no further.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sources/archives/sevenz_header_check.h"

namespace {

// The CRC-32 of the 20 bytes after it, at offset 8.
void mend_start_header(std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kStartHeaderSize = 32, kCrcAt = 8, kChecked = 12;
  if (size < kStartHeaderSize) return;
  const auto crc =
      static_cast<std::uint32_t>(libdeflate_crc32(0, data + kChecked, kStartHeaderSize - kChecked));
  for (std::size_t i = 0; i < 4; ++i) data[kCrcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 2 == 0) mend_start_header(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kv::check_7z_header_bytes(std::span<const std::uint8_t>(data, size));
  return 0;
}
