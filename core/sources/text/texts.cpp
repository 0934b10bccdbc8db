#include "core/sources/text/texts.h"

#include <algorithm>
#include <cerrno>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/sources/natural_order.h"
#include "core/sources/path_rules.h"
#include "core/sources/text/text_decoding.h"
#include "core/sources/whole_file.h"

namespace kv {

namespace {

constexpr char kCannotReadFile[] = "ファイルを読めません: ";

// The bytes of a text file, refused before they are read when there are too
// many to send as text (kTextTooLarge).
Result<Bytes> read_text_bytes(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::move(file).take_error();
  if (file->size > kMaxTextBytes) return Err(kTextTooLarge);
  return read_whole_file(*file);
}

bool is_bare_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

}  // namespace

void keep_text_names(std::vector<std::string>& names) {
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return !is_text_name(name); }),
              names.end());
}

std::optional<std::string> next_text_file_name(FolderListing& listing) {
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing.next();
    if (!entry.ok() || !entry->has_value()) return std::nullopt;
    ListedEntry& listed = **entry;
    if (is_text_name(listed.name) && listing.is_file(listed)) {
      return std::move(listed.name);
    }
  }
}

std::vector<std::string> list_folder_text_files(FolderListing& listing) {
  std::vector<std::string> names;
  while (std::optional<std::string> name = next_text_file_name(listing)) {
    names.push_back(std::move(*name));
  }
  return names;
}

Result<std::vector<std::string>> list_folder_texts(const std::filesystem::path& folder) {
  Result<FolderListing> listing = FolderListing::open(folder);
  if (!listing.ok()) return std::move(listing).take_error();
  std::vector<std::string> names = list_folder_text_files(*listing);
  sort_names_natural(names);
  return names;
}

std::vector<std::string> archive_text_names(std::vector<std::string> entry_names) {
  keep_text_names(entry_names);
  sort_names_natural(entry_names);
  return entry_names;
}

Result<std::string> read_folder_text(const std::filesystem::path& folder, const std::string& name) {
  if (!is_bare_file_name(name)) return Err(os_error_text(ENOENT));
  Result<Bytes> bytes = read_text_bytes(join_entry(folder, name));
  if (!bytes.ok()) return std::move(bytes).take_error();
  return decode_text_bytes(*bytes);
}

Result<std::string> decode_text_within_limit(const Bytes& bytes) {
  if (bytes.size() > kMaxTextBytes) return Err(kTextTooLarge);
  return decode_text_bytes(bytes);
}

Result<std::string> read_text_file_task(const std::string& path) {
  Result<Bytes> bytes = read_text_bytes(path);
  if (!bytes.ok()) return Err(kCannotReadFile + bytes.error());
  return decode_text_bytes(*bytes);
}

Result<Bytes> read_file_bytes_task(const std::string& path) {
  Result<Bytes> bytes = read_whole_file(path);
  if (!bytes.ok()) return Err(kCannotReadFile + bytes.error());
  return bytes;
}

}  // namespace kv
