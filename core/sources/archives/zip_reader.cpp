/*
 * Lists and reads Zip entries from a file by path, from bytes in memory, or from a range of a
 * file. Each call opens a zip::ZipArchive over its source and drops it on return. list_zip_entries
 * goes through ZipBook so its messages match ZipBook::open, while the others pass their own prefix
 * to list_files or read_named. find_stored_zip_entry finds a stored inner archive that can be read
 * in place, after checking its CRC-32, and the in-range functions then read it through a
 * RangeSource.
 */
#include "core/sources/archives/zip_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "core/sources/archives/entry_size_limit.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/codecs.h"
#include "core/sources/archives/zip/zip_archive.h"
#include "core/sources/archives/zip/zip_errors.h"
#include "core/sources/archives/zip_book.h"

namespace kv {
namespace {

// Always builds a failure. An empty prefix leaves the message as it is.
Error prefixed(std::string_view prefix, const std::string& message) {
  return Err(std::string(prefix) + message);
}

Result<std::vector<std::string>> list_files(const zip::ByteSource& source) {
  auto archive = zip::ZipArchive::open(source);
  if (!archive.ok()) {
    return prefixed(zip::kCannotReadZip, archive.error());
  }
  return archive->file_names();
}

// `archive_error_prefix` goes before a failure to read the central directory.
Result<Bytes> read_named(const zip::ByteSource& source, std::string_view name,
                         std::string_view archive_error_prefix) {
  auto archive = zip::ZipArchive::open(source);
  if (!archive.ok()) {
    return prefixed(archive_error_prefix, archive.error());
  }
  // A missing name gives the bare not-found text, whatever the prefix.
  const auto index = archive->find(name);
  if (!index) {
    return Err(std::string(zip::kFileNotFound));
  }
  auto opened = archive->open_entry(*index);
  if (!opened.ok()) {
    return std::move(opened).take_error();
  }
  return archive->read(opened.value());
}

// The CRC-32 of `range` of `source`, read a piece at a time.
Result<std::uint32_t> range_crc32(const zip::ByteSource& source, StoredRange range) {
  // The buffer is min(1 MiB, range.size), so a large entry never needs more than one MiB in
  // memory. For example, a 2.5 MiB range is read as 1 MiB, then 1 MiB, then 0.5 MiB.
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  Bytes piece(static_cast<std::size_t>(std::min(kPiece, range.size)));
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < range.size;) {
    const auto length = static_cast<std::size_t>(std::min(kPiece, range.size - done));
    const std::span<std::uint8_t> out(piece.data(), length);
    if (Status read = source.read_at(range.offset + done, out); !read) {
      return std::move(read).take_error();
    }
    // libdeflate_crc32 continues from the running value, starting at 0, so the pieces chain into
    // the CRC of the whole range.
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, out.data(), out.size()));
    done += length;
  }
  return crc;
}

std::optional<StoredRange> stored_range(const zip::ByteSource& source, std::string_view name) {
  auto archive = zip::ZipArchive::open(source);
  if (!archive.ok()) return std::nullopt;
  const auto index = archive->find(name);
  if (!index) return std::nullopt;
  auto opened = archive->open_entry(*index);
  if (!opened.ok()) return std::nullopt;
  const zip::CentralEntry& entry = *opened->entry;
  // Only a stored entry whose two sizes agree and lie within the bounds can be served as a range.
  // For example, a stored 512 KiB entry gives nullopt and is read whole instead.
  if (entry.method != zip::kStored || entry.compressed_size != entry.uncompressed_size ||
      entry.uncompressed_size < kMinStoredRangeBytes || entry.uncompressed_size > kMaxEntryBytes) {
    return std::nullopt;
  }
  const StoredRange range{opened->data_offset, entry.uncompressed_size};
  auto crc = range_crc32(source, range);
  // A failed read and a CRC mismatch both give nullopt, leaving the plain read to report any
  // error.
  if (!crc.ok() || *crc != entry.crc32) return std::nullopt;
  return range;
}

}  // namespace

Result<std::vector<std::string>> list_zip_entries(const std::filesystem::path& path) {
  auto book = ZipBook::open(path);
  if (!book.ok()) {
    return std::move(book).take_error();
  }
  return (*book)->list();
}

Result<Bytes> read_zip_entry(const std::filesystem::path& path, std::string_view name) {
  auto source = zip::FileSource::open(path);
  if (!source.ok()) {
    return std::move(source).take_error();
  }
  // With an empty prefix, a directory failure gives the reader's text alone.
  return read_named(source.value(), name, "");
}

Result<std::vector<std::string>> list_zip_entries_from_bytes(std::span<const std::uint8_t> data) {
  const zip::MemorySource source(data);
  return list_files(source);
}

Result<Bytes> read_zip_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name) {
  const zip::MemorySource source(data);
  return read_named(source, name, zip::kCannotReadZip);
}

std::optional<StoredRange> find_stored_zip_entry(const std::filesystem::path& path,
                                                 std::string_view name) {
  // Running out of memory while parsing or hashing gives nullopt, like any other failure here.
  try {
    auto source = zip::FileSource::open(path);
    if (!source.ok()) return std::nullopt;
    return stored_range(source.value(), name);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

Result<std::vector<std::string>> list_zip_entries_in_range(const std::filesystem::path& path,
                                                           StoredRange range) {
  auto source = zip::FileSource::open(path);
  if (!source.ok()) {
    return std::move(source).take_error();
  }
  // The inner archive is read through a view of [offset, offset + size) of the outer file.
  const zip::RangeSource inner(source.value(), range.offset, range.size);
  return list_files(inner);
}

Result<Bytes> read_zip_entry_in_range(const std::filesystem::path& path, StoredRange range,
                                      std::string_view name) {
  auto source = zip::FileSource::open(path);
  if (!source.ok()) {
    return std::move(source).take_error();
  }
  const zip::RangeSource inner(source.value(), range.offset, range.size);
  return read_named(inner, name, zip::kCannotReadZip);
}

}  // namespace kv
