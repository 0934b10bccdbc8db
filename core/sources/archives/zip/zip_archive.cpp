/*
 * Reads a Zip archive's central directory once, then looks entries up by name and reads them.
 * open_entry checks one entry (data offset, encryption, method) into an OpenedEntry that points
 * into entries_. read then decodes or copies that entry's bytes and checks them against the
 * CRC-32. file_names opens every entry, so one bad entry fails the whole listing.
 */
#include "core/sources/archives/zip/zip_archive.h"

#include <libdeflate.h>

#include "core/sources/archives/decode_budget.h"
#include "core/sources/archives/zip/codecs.h"
#include "core/sources/archives/zip/local_header.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

constexpr std::uint16_t kEncryptedFlag = 0x0001;
constexpr int kUnixHost = 3;
constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kSymlinkType = 0120000;

bool names_directory(const std::string& name) {
  // Both separators count, so "pages/" and "pages\" are directories; an empty name is not.
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

bool is_unix_symlink(const CentralEntry& entry) {
  // The high byte of version_made_by is the host system, and the high 16 bits of the external
  // attributes hold the Unix mode; the masked file type must be the symbolic link type.
  return (entry.version_made_by >> 8) == kUnixHost &&
         ((entry.external_attributes >> 16) & kFileTypeMask) == kSymlinkType;
}

}  // namespace

Result<ZipArchive> ZipArchive::open(const ByteSource& source) {
  auto entries = read_central_directory(source);
  if (!entries.ok()) {
    return std::move(entries).take_error();
  }
  return ZipArchive(source, std::move(entries).value());
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const {
  // A linear scan, so duplicate names resolve to the earliest entry.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) {
      return i;
    }
  }
  return std::nullopt;
}

Result<std::vector<std::string>> ZipArchive::file_names() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto opened = open_entry(i);
    if (!opened.ok()) {
      return std::move(opened).take_error();
    }
    if (!opened->is_directory && !opened->is_symlink) {
      names.push_back(opened->entry->name);
    }
  }
  return names;
}

Result<OpenedEntry> ZipArchive::open_entry(std::size_t index) const {
  const CentralEntry& entry = entries_[index];
  // An offset already in the central entry is used as is; otherwise the local header is read on
  // every call.
  auto data_offset = entry.data_offset ? Result<std::uint64_t>(*entry.data_offset)
                                       : entry_data_offset(*source_, entry);
  if (!data_offset.ok()) {
    return std::move(data_offset).take_error();
  }
  // The offset is checked first, so a bad local header is reported ahead of the encryption and
  // method errors.
  if ((entry.flags & kEncryptedFlag) != 0) {
    return unsupported_archive(kPasswordRequired);
  }
  if (!is_supported_method(entry.method)) {
    return unsupported_archive(kMethodNotSupported);
  }
  OpenedEntry opened;
  opened.entry = &entry;
  opened.is_directory = names_directory(entry.name);
  opened.is_symlink = is_unix_symlink(entry);
  opened.data_offset = data_offset.value();
  return opened;
}

Result<Bytes> ZipArchive::read(const OpenedEntry& opened) const {
  const CentralEntry& entry = *opened.entry;
  // Refused before any bytes are viewed or any budget is reserved.
  if (entry.uncompressed_size > kMaxEntryBytes) {
    return unsupported_archive("Entry is too large to hold in memory");
  }
  if (entry.method == kStored && entry.compressed_size != entry.uncompressed_size) {
    return invalid_archive("Stored entry's sizes differ");
  }
  // A stored entry's size is bounded by the file; a compressed one's share
  // grows with what its decoder actually produces.
  DecodeGrant grant = entry_decode_budget().reserve(
      entry.method == kStored ? static_cast<std::size_t>(entry.uncompressed_size) : 0);
  Bytes scratch;
  auto data = source_->view(opened.data_offset, entry.compressed_size, scratch);
  if (!data.ok()) {
    return std::move(data).take_error();
  }
  Bytes bytes;
  if (entry.method != kStored) {
    auto decoded =
        decode_entry_data(entry.method, entry.flags, data.value(), entry.uncompressed_size, grant);
    if (!decoded.ok()) {
      return std::move(decoded).take_error();
    }
    bytes = std::move(decoded).value();
  } else if (data->data() == scratch.data()) {
    // Read from a file: the scratch buffer already holds the entry.
    bytes = std::move(scratch);
  } else {
    // The view points into memory the source keeps, so the bytes are copied out.
    bytes.assign(data->begin(), data->end());
  }
  // The checksum covers the final bytes for stored and decoded entries alike, starting from 0.
  const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  if (crc != entry.crc32) {
    return invalid_archive("CRC-32 checksum mismatch");
  }
  return bytes;
}

}  // namespace kv::zip
