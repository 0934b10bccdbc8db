#include "core/sources/zip_reader.h"

#include "core/sources/zip/byte_source.h"
#include "core/sources/zip/zip_archive.h"
#include "core/sources/zip/zip_errors.h"

namespace kv {
namespace {

constexpr std::string_view kCannotOpenFile = "ファイルを開けません: ";
constexpr std::string_view kCannotReadZip = "Zipを読めません: ";

Error prefixed(std::string_view prefix, const std::string& message) {
  return Err(std::string(prefix) + message);
}

Result<std::vector<std::string>> list_files(const zip::ByteSource& source) {
  auto archive = zip::ZipArchive::open(source);
  if (!archive.ok()) {
    return prefixed(kCannotReadZip, archive.error());
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto opened = archive->open_entry(i);
    if (!opened.ok()) {
      return std::move(opened).take_error();
    }
    if (!opened->is_directory && !opened->is_symlink) {
      names.push_back(opened->entry->name);
    }
  }
  return names;
}

// `archive_error_prefix` goes before a failure to read the central directory.
Result<Bytes> read_named(const zip::ByteSource& source, std::string_view name,
                         std::string_view archive_error_prefix) {
  auto archive = zip::ZipArchive::open(source);
  if (!archive.ok()) {
    return prefixed(archive_error_prefix, archive.error());
  }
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

}  // namespace

Result<std::vector<std::string>> list_zip_entries(const std::filesystem::path& path) {
  auto source = zip::FileSource::open(path);
  if (!source.ok()) {
    return prefixed(kCannotOpenFile, source.error());
  }
  return list_files(source.value());
}

Result<Bytes> read_zip_entry(const std::filesystem::path& path, std::string_view name) {
  auto source = zip::FileSource::open(path);
  if (!source.ok()) {
    return std::move(source).take_error();
  }
  return read_named(source.value(), name, "");
}

Result<std::vector<std::string>> list_zip_entries_from_bytes(std::span<const std::uint8_t> data) {
  const zip::MemorySource source(data);
  return list_files(source);
}

Result<Bytes> read_zip_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name) {
  const zip::MemorySource source(data);
  return read_named(source, name, kCannotReadZip);
}

}  // namespace kv
