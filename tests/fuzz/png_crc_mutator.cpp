// The custom mutator of the harnesses that take PNG pages. A mutated PNG
// nearly always fails its CRC, which stops our reader at once: every other
// mutant has the CRC of each whole chunk mended so the chunks' contents are
// explored.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/imaging/png_reader.h"

namespace {

void mend_png_crcs(std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;
  while (size - at >= 12) {
    const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                               (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (size - at - 12 < length) return;
    const std::uint32_t crc = libdeflate_crc32(0, data + at + 4, length + 4);
    for (int i = 0; i < 4; ++i)
      data[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += length + 12;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 2 == 0 && kv::looks_like_png(std::span<const std::uint8_t>(data, size))) {
    mend_png_crcs(data, size);
  }
  return size;
}
