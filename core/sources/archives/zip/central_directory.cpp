/*
 * Locates and parses a Zip central directory. The tail of the source is searched backwards for the
 * end record. When a zip64 locator sits just before that record, the zip64 end record supplies the
 * directory's place instead. The extent is checked to end before the record that described it, and
 * the directory bytes are fetched in one view. Each fixed 46-byte record is then parsed in turn
 * with its name, extra field and comment, and all-ones sizes are widened from the zip64 extra
 * field. Names are decoded together once every record is read, then check_entry_layout checks the
 * entries against each other and notes their data offsets.
 */
#include "core/sources/archives/zip/central_directory.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

#include "core/sources/archives/zip/entry_layout.h"
#include "core/sources/archives/zip/entry_name.h"
#include "core/base/little_endian.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;

// An end record's comment is at most 0xFFFF bytes, so the record must start within the last 22 +
// 65535 bytes.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;

// Where the central directory lies, from whichever end record applies.
struct DirectoryExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entry_count = 0;
  // The directory must end before this offset (the first end record).
  std::uint64_t limit = 0;
};

Result<std::uint64_t> find_end_record(const ByteSource& source, Bytes& scratch) {
  const std::uint64_t size = source.size();
  if (size < kEndSize) {
    return invalid_archive("Could not find central directory end");
  }
  // Only the last kEndSize + kMaxCommentSize bytes can hold the record; a smaller file is searched
  // whole.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, kEndSize + kMaxCommentSize);
  auto tail = source.view(size - tail_size, tail_size, scratch);
  if (!tail.ok()) {
    return std::move(tail).take_error();
  }
  const std::span<const std::uint8_t> bytes = tail.value();
  // Search backwards so that the record nearest the end wins; a comment that
  // would run past the end disqualifies a candidate.
  for (std::size_t at = bytes.size() - kEndSize + 1; at-- > 0;) {
    // The comment length sits at offset 20 of the record. Example: in a 100-byte tail, candidates
    // run from 78 down to 0, and a candidate at 78 is accepted only with a zero-length comment.
    if (load_u32(bytes, at) == kEndSignature &&
        at + kEndSize + load_u16(bytes, at + 20) <= bytes.size()) {
      // Converts the position in the tail back to an offset in the whole source.
      return size - tail_size + at;
    }
  }
  return invalid_archive("Could not find central directory end");
}

Result<std::optional<DirectoryExtent>> read_zip64_extent(const ByteSource& source,
                                                         std::uint64_t end_offset) {
  // With no room for a locator before the end record, the archive is plain rather than damaged.
  if (end_offset < kZip64LocatorSize) {
    return std::optional<DirectoryExtent>();
  }
  std::uint8_t locator[kZip64LocatorSize];
  Status read = source.read_at(end_offset - kZip64LocatorSize, locator);
  if (!read.ok()) {
    return std::move(read).take_error();
  }
  // The locator must sit directly before the end record; any other bytes there mean there is no
  // zip64 record.
  if (load_u32(locator, 0) != kZip64LocatorSignature) {
    return std::optional<DirectoryExtent>();
  }
  // Offset 4 is the disk that holds the zip64 end record and offset 16 is the disk count; only a
  // single disk is accepted.
  if (load_u32(locator, 4) != 0 || load_u32(locator, 16) > 1) {
    return unsupported_archive("Support for multi-disk files is not implemented");
  }
  const std::uint64_t record_offset = load_u64(locator, 8);
  // The zip64 end record must fit whole before the locator. The check compares by subtraction so
  // that a huge offset cannot wrap.
  if (record_offset > end_offset - kZip64LocatorSize ||
      end_offset - kZip64LocatorSize - record_offset < kZip64EndSize) {
    return invalid_archive("Zip64 end record lies outside the archive");
  }
  std::uint8_t record[kZip64EndSize];
  read = source.read_at(record_offset, record);
  if (!read.ok()) {
    return std::move(read).take_error();
  }
  if (load_u32(record, 0) != kZip64EndSignature) {
    return invalid_archive("Invalid zip64 end record signature");
  }
  // Offsets 16 and 20 are this disk's number and the disk where the directory starts.
  if (load_u32(record, 16) != 0 || load_u32(record, 20) != 0) {
    return unsupported_archive("Support for multi-disk files is not implemented");
  }
  DirectoryExtent extent;
  extent.entry_count = load_u64(record, 32);
  extent.size = load_u64(record, 40);
  extent.offset = load_u64(record, 48);
  // The directory must end before the zip64 record itself; read_central_directory enforces this
  // through limit.
  extent.limit = record_offset;
  return std::optional<DirectoryExtent>(extent);
}

Result<DirectoryExtent> find_directory(const ByteSource& source) {
  Bytes scratch;
  auto end_offset = find_end_record(source, scratch);
  if (!end_offset.ok()) {
    return std::move(end_offset).take_error();
  }
  std::uint8_t end[kEndSize];
  Status read = source.read_at(end_offset.value(), end);
  if (!read.ok()) {
    return std::move(read).take_error();
  }
  // With zip64 the end record's fields may all be 0xFFFF; the zip64 record
  // then holds the disk numbers too.
  auto zip64 = read_zip64_extent(source, end_offset.value());
  if (!zip64.ok()) {
    return std::move(zip64).take_error();
  }
  // When a zip64 record exists it is used whole, and the 16-bit disk fields below are not checked.
  if (zip64.value()) {
    return *zip64.value();
  }
  // Offsets 4 and 6 are this disk's number and the directory's start disk.
  if (load_u16(end, 4) != 0 || load_u16(end, 6) != 0) {
    return unsupported_archive("Support for multi-disk files is not implemented");
  }
  DirectoryExtent extent;
  extent.entry_count = load_u16(end, 10);
  extent.size = load_u32(end, 12);
  extent.offset = load_u32(end, 16);
  extent.limit = end_offset.value();
  return extent;
}

// Replaces the 32-bit fields that are all ones with the zip64 extra field's
// 64-bit values, which appear in this order and only for those fields.
Status apply_zip64_extra(std::span<const std::uint8_t> extra, CentralEntry& entry) {
  // Each extra field is a 2-byte id and a 2-byte length followed by that many bytes. Fewer than 4
  // bytes left ends the walk without error.
  while (extra.size() >= 4) {
    const std::uint16_t id = load_u16(extra, 0);
    const std::uint16_t length = load_u16(extra, 2);
    if (length > extra.size() - 4) {
      return invalid_archive("Extra field runs past the central directory record");
    }
    std::span<const std::uint8_t> field = extra.subspan(4, length);
    if (id == kZip64ExtraId) {
      std::size_t at = 0;
      // Only fields equal to 0xFFFFFFFF take 8 bytes each, in this order. Example: if only
      // compressed_size is all ones, its value is read from offset 0 of the field and the other
      // two are kept.
      for (std::uint64_t* value :
           {&entry.uncompressed_size, &entry.compressed_size, &entry.local_header_offset}) {
        if (*value != 0xFFFFFFFF) {
          continue;
        }
        if (field.size() - at < 8) {
          return invalid_archive("Zip64 extra field is too short");
        }
        *value = load_u64(field, at);
        at += 8;
      }
      // Only the first zip64 field is applied; the extra fields after it are not examined.
      return {};
    }
    extra = extra.subspan(4 + length);
  }
  return {};
}

}  // namespace

Result<std::vector<CentralEntry>> read_central_directory(const ByteSource& source) {
  auto extent = find_directory(source);
  if (!extent.ok()) {
    return std::move(extent).take_error();
  }
  const DirectoryExtent& where = extent.value();
  // Rejects a directory that starts or ends past the record that described it, without ever adding
  // offset and size.
  if (where.offset > where.limit || where.size > where.limit - where.offset) {
    return invalid_archive("Central directory lies outside the archive");
  }
  Bytes scratch;
  auto directory = source.view(where.offset, where.size, scratch);
  if (!directory.ok()) {
    return std::move(directory).take_error();
  }
  std::span<const std::uint8_t> rest = directory.value();

  std::vector<CentralEntry> entries;
  // Views into `directory`: the names are decoded together once all are read.
  std::vector<RawName> raw_names;
  try {
    // The count comes from a header: reserve no more than the bytes can hold.
    entries.reserve(std::min<std::uint64_t>(where.entry_count, rest.size() / kCentralSize));
    raw_names.reserve(entries.capacity());
    // Exactly entry_count records are read, and any bytes after the last one are ignored. A count
    // of zero yields an empty vector.
    for (std::uint64_t i = 0; i < where.entry_count; ++i) {
      if (rest.size() < kCentralSize) {
        return invalid_archive("Central directory is truncated");
      }
      if (load_u32(rest, 0) != kCentralSignature) {
        return invalid_archive("Invalid central directory header signature");
      }
      const std::size_t name_length = load_u16(rest, 28);
      const std::size_t extra_length = load_u16(rest, 30);
      const std::size_t comment_length = load_u16(rest, 32);
      // Three 16-bit lengths cannot overflow a size_t: a record is at most 46 + 3 * 65535 bytes.
      const std::size_t record_size = kCentralSize + name_length + extra_length + comment_length;
      if (rest.size() < record_size) {
        return invalid_archive("Central directory is truncated");
      }
      CentralEntry entry;
      entry.version_made_by = load_u16(rest, 4);
      entry.flags = load_u16(rest, 8);
      entry.method = load_u16(rest, 10);
      entry.crc32 = load_u32(rest, 16);
      entry.compressed_size = load_u32(rest, 20);
      entry.uncompressed_size = load_u32(rest, 24);
      entry.external_attributes = load_u32(rest, 38);
      entry.local_header_offset = load_u32(rest, 42);
      // The name follows the fixed part directly. The extra field follows the name, and the
      // comment follows the extra field.
      const auto* name_bytes = reinterpret_cast<const char*>(rest.data() + kCentralSize);
      raw_names.push_back(
          {std::string_view(name_bytes, name_length), (entry.flags & kUtf8NameFlag) != 0});
      Status widened =
          apply_zip64_extra(rest.subspan(kCentralSize + name_length, extra_length), entry);
      if (!widened.ok()) {
        return std::move(widened).take_error();
      }
      entries.push_back(std::move(entry));
      // This cannot run past the end of rest, because record_size was checked against it above.
      rest = rest.subspan(record_size);
    }
    // decode_entry_names chooses one encoding for all unflagged names, so it is given every name
    // at once. Its result comes back in the same order as entries.
    std::vector<std::string> names = decode_entry_names(raw_names);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = std::move(names[i]);
    // This also sets each entry's data_offset, so it runs only after the zip64 sizes and offsets
    // have been applied.
    Status apart = check_entry_layout(source, entries, where.offset);
    if (!apart.ok()) {
      return std::move(apart).take_error();
    }
  } catch (const std::bad_alloc&) {
    return unsupported_archive("not enough memory for the central directory");
  }
  return entries;
}

}  // namespace kv::zip
