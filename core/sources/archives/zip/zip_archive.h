// A Zip archive over a byte source: its central directory, entry lookup,
// entry opening (local header, encryption and method checks) and reading.
// Nothing is cached between calls; the source must outlive the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/entry_size_limit.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/central_directory.h"

namespace kv::zip {

// An entry that passed the checks of ZipArchive::open_entry.
struct OpenedEntry {
  const CentralEntry* entry = nullptr;
  // The name ends in "/" or "\".
  bool is_directory = false;
  // Made on Unix with the permission bits of a symbolic link.
  bool is_symlink = false;
  std::uint64_t data_offset = 0;
};

class ZipArchive {
 public:
  // Reads the central directory; errors are the reader's texts.
  static Result<ZipArchive> open(const ByteSource& source);

  std::size_t entry_count() const { return entries_.size(); }
  const CentralEntry& entry(std::size_t index) const { return entries_[index]; }

  // The first entry in directory order with exactly this name.
  std::optional<std::size_t> find(std::string_view name) const;

  // The names of the file entries in directory order: directories and Unix
  // symbolic links left out, every entry opened (open_entry), so that one
  // that cannot be opened fails the whole listing with its error.
  Result<std::vector<std::string>> file_names() const;

  // Checks the local header, then encryption, then the method: an encrypted
  // entry fails with "unsupported Zip archive: Password required to decrypt
  // file", an unknown method with "unsupported Zip archive: Compression
  // method not supported".
  Result<OpenedEntry> open_entry(std::size_t index) const;

  // The entry's decoded bytes, checked against the declared size and CRC-32.
  // A declared size above kMaxEntryBytes is refused before anything is read:
  // "unsupported Zip archive: Entry is too large to hold in memory". A stored
  // entry waits for its size in the process-wide decode budget; a compressed
  // one takes its share as its output grows (see OutputBuffer).
  Result<Bytes> read(const OpenedEntry& opened) const;

 private:
  ZipArchive(const ByteSource& source, std::vector<CentralEntry> entries)
      : source_(&source), entries_(std::move(entries)) {}

  const ByteSource* source_;
  std::vector<CentralEntry> entries_;
};

}  // namespace kv::zip
