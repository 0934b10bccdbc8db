// Listing and reading Zip archives, from a file by path or from bytes in
// memory. Each call opens, works and closes; nothing is kept between calls.
//
// Messages: the Zip reader's texts are "i/o error: ...", "invalid Zip
// archive: ...", "unsupported Zip archive: ..." (e.g. "Password required to
// decrypt file", "Compression method not supported") and "specified file not
// found in archive". These functions add the prefixes themselves, so callers
// pass their errors on unchanged:
//   list_zip_entries: file cannot be opened -> "ファイルを開けません: " + system
//     text; not a readable Zip -> "Zipを読めません: " + reader text; an entry
//     that cannot be opened -> reader text alone.
//   read_zip_entry: every failure is the bare text (system or reader).
//   list_zip_entries_from_bytes, read_zip_entry_from_bytes: not a readable
//     Zip -> "Zipを読めません: " + reader text; anything later -> reader text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// The names of the file entries, in central-directory order. Every entry is
// opened (its local header, encryption and method checked, its data not
// read), so one encrypted or unsupported entry fails the whole listing.
// Names ending in "/" or "\" and Unix symbolic links are left out.
Result<std::vector<std::string>> list_zip_entries(const std::filesystem::path& path);

// The whole bytes of the first entry named exactly `name`.
Result<Bytes> read_zip_entry(const std::filesystem::path& path, std::string_view name);

Result<std::vector<std::string>> list_zip_entries_from_bytes(std::span<const std::uint8_t> data);

Result<Bytes> read_zip_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name);

// An entry kept as it is (stored, not compressed): its bytes are the range
// [offset, offset + size) of the archive file.
struct StoredRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Inner archives smaller than this are read into memory whole as before;
// holding them is cheap and the nested-archive cache then serves them.
inline constexpr std::uint64_t kMinStoredRangeBytes = std::uint64_t{1} << 20;

// The range of the first entry named `name` of the Zip file at `path` when
// the entry is stored, at least kMinStoredRangeBytes and at most
// kMaxEntryBytes long, and its CRC-32 (checked by reading the range in
// pieces) matches. nullopt otherwise, and on any failure: the entry is then
// read whole by read_zip_entry, which gives the failure's message.
std::optional<StoredRange> find_stored_zip_entry(const std::filesystem::path& path,
                                                 std::string_view name);

// As the `_from_bytes` functions, over a range of the file at `path` instead
// of bytes in memory; a file that cannot be opened gives the system's text.
Result<std::vector<std::string>> list_zip_entries_in_range(const std::filesystem::path& path,
                                                           StoredRange range);
Result<Bytes> read_zip_entry_in_range(const std::filesystem::path& path, StoredRange range,
                                      std::string_view name);

}  // namespace kv
