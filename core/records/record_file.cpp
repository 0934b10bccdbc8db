/*
 * Holds the plain file steps beneath RecordFile. Reading requires the whole text to be valid
 * UTF-8. Keeping renames an unreadable file aside, and writing creates the folder and then
 * replaces the file atomically.
 */
#include "core/records/record_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/fs_error.h"
#include "core/base/utf8.h"
#include "core/sources/whole_file.h"

namespace kv {

Result<std::string> read_record_text(const std::filesystem::path& path) {
  auto text = read_whole_text_file(path);
  if (!text) return std::move(text).take_error();
  if (!is_valid_utf8(*text)) return Err("not UTF-8");
  return text;
}

bool keep_unreadable_file(const std::filesystem::path& path) {
  std::filesystem::path kept = path;
  kept += ".unreadable";
  // ENOENT counts as success, since there is no file at `path` that a write could destroy.
  return std::rename(path.c_str(), kept.c_str()) == 0 || errno == ENOENT;
}

Status write_record_text(const std::filesystem::path& path, std::string_view text) {
  std::error_code ignored;
  // A folder error is ignored here; if it matters, the atomic write fails and reports it.
  std::filesystem::create_directories(path.parent_path(), ignored);
  return write_file_atomically(path, text);
}

}  // namespace kv
