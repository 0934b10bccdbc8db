// A Zip book file held open with its central directory parsed once: the open
// lists the book through it, and the book's reading state then reads pages
// from it without reading the directory again or searching it by name.
//
// Immutable once opened; any thread may list and read at once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/zip_archive.h"
#include "core/sources/file_identity.h"

namespace kv {

class ZipBook {
 public:
  // Fails as list_zip_entries does: "ファイルを開けません: " + the system's text
  // when the file cannot be opened, "Zipを読めません: " + the reader's text when
  // its directory cannot be read.
  static Result<std::shared_ptr<const ZipBook>> open(const std::filesystem::path& path);

  ZipBook(const ZipBook&) = delete;
  ZipBook& operator=(const ZipBook&) = delete;

  // What list_zip_entries gives for the file as it was opened.
  Result<std::vector<std::string>> list() const;

  // What read_zip_entry gives for the first entry named `name`.
  Result<Bytes> read(std::string_view name) const;

  // The file as it was opened.
  const FileIdentity& identity() const { return identity_; }

 private:
  ZipBook(zip::FileSource source, FileIdentity identity)
      : source_(std::move(source)), identity_(identity) {}

  const zip::FileSource source_;
  const FileIdentity identity_;
  std::optional<zip::ZipArchive> archive_;  // reads through source_
  // The first entry of every name; the keys are the archive's own names.
  std::unordered_map<std::string_view, std::size_t> first_index_;
};

}  // namespace kv
