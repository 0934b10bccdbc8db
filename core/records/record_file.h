// One store's record file: loading it whole and replacing it whole. A
// replacement goes through a temporary file and a rename, so a crash leaves
// the previous file intact; failures are ignored, since the store's value in
// memory stays the truth. Before the first replacement of a file that does not
// load, it is kept beside itself as "<name>.unreadable" for recovery by hand.
// The path is formed again at each load and each replacement.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/sources/file_identity.h"

namespace kv {

// The file's text when it can be read and is valid UTF-8.
Result<std::string> read_record_text(const std::filesystem::path& path);

// Keeps a file that may hold damaged records by renaming it to
// "<name>.unreadable" (replacing an older one); true when nothing is left at
// `path` that a replacement would destroy.
bool keep_unreadable_file(const std::filesystem::path& path);

// Creates the folder and replaces the file atomically.
Status write_record_text(const std::filesystem::path& path, std::string_view text);

// Safe to call from several threads; the store's own lock orders its writes.
template <typename T>
class RecordFile {
 public:
  using PathOf = std::filesystem::path (*)();
  using Parse = Result<T> (*)(std::string_view text);

  RecordFile(PathOf path_of, Parse parse) : path_of_(path_of), parse_(parse) {}

  // The file's value; none when it is missing or does not parse as a whole.
  std::optional<T> load() {
    const std::filesystem::path path = path_of_();
    // Taken before the read: a file changed meanwhile gets another identity.
    auto identity = file_identity(path);
    std::optional<T> value = parsed(path);
    if (value) {
      replaceable_ = true;
    } else if (identity) {
      std::lock_guard lock(mutex_);
      unreadable_ = *identity;
    }
    return value;
  }

  void replace(std::string_view text) {
    const std::filesystem::path path = path_of_();
    if (!replaceable_ && !current_file_loads(path) && !keep_unreadable_file(path)) return;
    if (write_record_text(path, text)) replaceable_ = true;
  }

 private:
  std::optional<T> parsed(const std::filesystem::path& path) const {
    auto text = read_record_text(path);
    if (!text) return std::nullopt;
    auto value = parse_(*text);
    if (!value) return std::nullopt;
    return std::move(value).value();
  }

  // A file that load found unreadable is not read again while it is the
  // same file: reading a huge damaged one costs as much as the load did.
  bool current_file_loads(const std::filesystem::path& path) {
    auto identity = file_identity(path);
    {
      std::lock_guard lock(mutex_);
      if (identity && unreadable_ == *identity) return false;
    }
    return parsed(path).has_value();
  }

  PathOf path_of_;
  Parse parse_;
  // The file on disk loaded, or this process wrote it: replacing it loses
  // nothing.
  std::atomic<bool> replaceable_{false};
  std::mutex mutex_;  // guards unreadable_
  // The file that the last load could not read.
  std::optional<FileIdentity> unreadable_;
};

}  // namespace kv
