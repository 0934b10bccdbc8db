#include "core/sources/archives/rar_header_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/base/file_descriptor.h"
#include "core/sources/archives/rar_block_source.h"

namespace kv {
namespace {

using rar_blocks::BlockSource;
using rar_blocks::FieldReader;
using rar_blocks::kMaxRar5Header;
using rar_blocks::kMostBytesBeforeMark;
using rar_blocks::kRar5Mark;

constexpr std::string_view kDamaged = "Archive header damaged";
// Headers are read where they stand; entries' data is jumped over.
constexpr std::size_t kHeaderWindow = std::size_t{4} << 10;

enum class Mark { kNone, kRar5, kOlderOrNewer };

// What a mark at the start of `bytes` stands for, as the library reads it:
// its seventh byte gives the format; a RAR5 mark's eighth byte must be 0.
Mark mark_at(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("RE~^", 4))) return Mark::kOlderOrNewer;
  constexpr std::string_view kPrefix("Rar!\x1a\x07", 6);
  if (bytes.size() < kPrefix.size() + 1 || !bytes.starts_with(kPrefix)) return Mark::kNone;
  constexpr unsigned char kRar5 = 1, kFirstUnknown = 5;
  const auto format = static_cast<unsigned char>(bytes[kPrefix.size()]);
  if (format == kRar5) return bytes.starts_with(kRar5Mark) ? Mark::kRar5 : Mark::kOlderOrNewer;
  return format < kFirstUnknown ? Mark::kOlderOrNewer : Mark::kNone;
}

// Where RAR5 headers that the library may read start. A file that starts
// with a mark is read from there only. Otherwise the library looks for a
// mark after a self-extracting module, by rules of its own about which
// marks it passes over; every RAR5 mark it could take is returned.
std::vector<std::uint64_t> rar5_header_starts(BlockSource& source) {
  const auto at_start = source.at(0, kRar5Mark.size());
  if (!at_start) return {};
  if (const Mark mark = mark_at(*at_start); mark != Mark::kNone) {
    if (mark == Mark::kRar5) return {kRar5Mark.size()};
    return {};
  }
  const auto window =
      source.at(0, static_cast<std::size_t>(kMostBytesBeforeMark) + kRar5Mark.size());
  if (!window) return {};
  const std::string_view bytes = *window;
  // The library passes over a few marks at most; a file of nothing but marks
  // must not cost a walk of the whole file for each.
  constexpr std::size_t kMostMarks = 16;
  std::vector<std::uint64_t> starts;
  for (std::size_t at = bytes.find(kRar5Mark, 1);
       at != std::string_view::npos && starts.size() < kMostMarks;
       at = bytes.find(kRar5Mark, at + 1)) {
    starts.push_back(at + kRar5Mark.size());
  }
  return starts;
}

// A main header's extra area, read as the library reads it; false when a
// metadata record names the archive with an empty name. A size the library
// cannot read (cut off by the header's end, or too long) is 0 to it.
bool main_extra_is_safe(std::string_view extra_area) {
  FieldReader extra(extra_area);
  while (extra.pos() < extra_area.size()) {
    const std::uint64_t record_size = extra.vint();
    const std::size_t record_start = extra.pos();
    // The library stops at a record that is empty or runs past the area.
    if (extra.failed() || record_size == 0 || record_size > extra_area.size() - record_start) {
      return true;
    }
    const std::uint64_t record_type = extra.vint();
    constexpr std::uint64_t kMetadataRecord = 0x2, kNamed = 0x1;
    if (!extra.failed() && record_type == kMetadataRecord) {
      const std::uint64_t flags = extra.vint();
      if (!extra.failed() && (flags & kNamed) != 0 && extra.vint() == 0) return false;
    }
    if (extra.failed()) return true;
    FieldReader next(extra_area);
    next.skip(record_start + record_size);
    extra = next;
  }
  return true;
}

// The block chain from `pos` on. Past damage the library reads on by rules
// of its own (it steps at least seven bytes, reads past a block it cannot
// read, takes fields past a header's end as 0, reads a main header whose
// checksum is wrong), so where it would stand can no longer be told from
// outside: a chain is followed only while every header is whole, in bounds
// and matches its checksum, and any other header refuses the archive. A
// chain that ends inside an entry's data (a cut-off file) is no such damage:
// the library stops there too. An archive starts with its main header (or
// the encryption header before it); without one first, the library looks
// for it past the end of the archive.
Status check_chain(BlockSource& source, std::uint64_t pos) {
  constexpr std::size_t kCrcSize = 4, kMostSizeBytes = 4;
  for (bool first = true; pos < source.size(); first = false) {
    const auto lead = source.at(pos, kCrcSize + kMostSizeBytes);
    if (!lead) return {};
    if (lead->size() <= kCrcSize) return Err(std::string(kDamaged));
    const auto stored_crc = static_cast<std::uint32_t>(FieldReader(*lead).fixed(kCrcSize));
    FieldReader size_field(lead->substr(kCrcSize));
    const std::uint64_t header_size = size_field.vint();
    if (size_field.failed() || header_size == 0 || header_size > kMaxRar5Header) {
      return Err(std::string(kDamaged));
    }
    const std::uint64_t checked_start = pos + kCrcSize;
    const std::size_t checked_size = size_field.pos() + static_cast<std::size_t>(header_size);
    const auto checked = source.at(checked_start, checked_size);
    if (!checked) return {};
    if (checked->size() != checked_size ||
        libdeflate_crc32(0, checked->data(), checked->size()) != stored_crc) {
      return Err(std::string(kDamaged));
    }
    const std::string_view header = checked->substr(size_field.pos());
    FieldReader fields(header);
    const std::uint64_t type = fields.vint();
    const std::uint64_t flags = fields.vint();
    constexpr std::uint64_t kExtraArea = 0x1, kDataArea = 0x2;
    const std::uint64_t extra_size = (flags & kExtraArea) != 0 ? fields.vint() : 0;
    const std::uint64_t data_size = (flags & kDataArea) != 0 ? fields.vint() : 0;
    if (fields.failed() || extra_size > header.size() - fields.pos()) {
      return Err(std::string(kDamaged));
    }
    constexpr std::uint64_t kMain = 1, kEncryption = 4, kEnd = 5;
    if (first && type != kMain && type != kEncryption) return Err(std::string(kDamaged));
    if (type == kMain &&
        !main_extra_is_safe(header.substr(header.size() - static_cast<std::size_t>(extra_size)))) {
      return Err(std::string(kDamaged));
    }
    // Headers after an encryption header are encrypted; the library needs a
    // password for them and reads none without.
    if (type == kEncryption || type == kEnd) return {};
    const std::uint64_t data_start = checked_start + checked_size;
    if (data_size > source.size() - data_start) return {};
    pos = data_start + data_size;
  }
  return {};
}

Status check_blocks(BlockSource& source) {
  for (const std::uint64_t start : rar5_header_starts(source)) {
    if (auto checked = check_chain(source, start); !checked.ok()) return checked;
  }
  return {};
}

}  // namespace

Status check_rar_headers(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) {
    // The library would wait on a FIFO for good; it reports the rest itself.
    if (file.error() == kNotRegularFileText) return std::move(file).take_error();
    return {};
  }
  try {
    rar_blocks::FileSource source(std::move(file->fd), file->size, kHeaderWindow);
    return check_blocks(source);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Status check_rar_header_bytes(std::string_view archive) {
  rar_blocks::MemorySource source(archive);
  return check_blocks(source);
}

}  // namespace kv
