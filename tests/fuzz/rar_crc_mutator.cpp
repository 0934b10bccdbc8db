// The custom mutator of the Rar harness. A mutated header nearly always fails
// its checksum, which refuses the archive before the library reads on: every
// other mutant has the checksum of each header in the chain mended (RAR5 and
// RAR 1.5-4) so that what the library reads of whole headers is explored.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/sources/archives/rar_block_source.h"

namespace {

using kv::rar_blocks::FieldReader;
using kv::rar_blocks::kRar4Mark;
using kv::rar_blocks::kRar5Mark;

void mend_rar5_crcs(std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = bytes.find(kRar5Mark);
  if (mark == std::string_view::npos) return;
  constexpr std::size_t kCrcSize = 4;
  std::size_t pos = mark + kRar5Mark.size();
  while (size - pos > kCrcSize) {
    FieldReader size_field(bytes.substr(pos + kCrcSize));
    const std::uint64_t header_size = size_field.vint();
    if (size_field.failed() || header_size > size - pos - kCrcSize - size_field.pos()) return;
    const std::size_t checked_size = size_field.pos() + static_cast<std::size_t>(header_size);
    const auto crc =
        static_cast<std::uint32_t>(libdeflate_crc32(0, data + pos + kCrcSize, checked_size));
    for (std::size_t i = 0; i < kCrcSize; ++i)
      data[pos + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    FieldReader fields(bytes.substr(pos + kCrcSize + size_field.pos(), header_size));
    fields.vint();
    const std::uint64_t flags = fields.vint();
    if ((flags & 0x1U) != 0) fields.vint();
    const std::uint64_t data_size = (flags & 0x2U) != 0 ? fields.vint() : 0;
    const std::size_t next = pos + kCrcSize + checked_size;
    if (fields.failed() || data_size > size - next) return;
    pos = next + static_cast<std::size_t>(data_size);
  }
}

// A RAR 1.5-4 header's checksum is the low half of the CRC-32 of the header
// after it; file and service headers, and long blocks, carry data.
void mend_rar4_crcs(std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = bytes.find(kRar4Mark);
  if (mark == std::string_view::npos) return;
  constexpr std::size_t kLead = 7;
  std::size_t pos = mark + kRar4Mark.size();
  while (size - pos >= kLead) {
    FieldReader head(bytes.substr(pos, kLead));
    head.fixed(2);
    const std::uint64_t type = head.fixed(1);
    const std::uint64_t flags = head.fixed(2);
    const std::uint64_t header_size = head.fixed(2);
    if (header_size < kLead || header_size > size - pos) return;
    const auto crc =
        static_cast<std::uint32_t>(libdeflate_crc32(0, data + pos + 2, header_size - 2));
    data[pos] = static_cast<std::uint8_t>(crc);
    data[pos + 1] = static_cast<std::uint8_t>(crc >> 8);
    constexpr std::uint64_t kFile = 0x74, kService = 0x7a, kLongBlock = 0x8000;
    FieldReader fields(bytes.substr(pos + kLead, header_size - kLead));
    const bool has_data = type == kFile || type == kService || (flags & kLongBlock) != 0;
    const std::uint64_t data_size = has_data ? fields.fixed(4) : 0;
    const std::size_t next = pos + static_cast<std::size_t>(header_size);
    if (data_size > size - next) return;
    pos = next + static_cast<std::size_t>(data_size);
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 2 == 0) {
    mend_rar5_crcs(data, size);
    mend_rar4_crcs(data, size);
  }
  return size;
}
