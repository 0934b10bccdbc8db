// One folder's entries in the order the file system gives them, without "."
// and "..", and without names that are not valid UTF-8: paths travel as UTF-8
// text, so such a name could be listed but never named back. Holds one
// directory handle until it is destroyed.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace kv {

struct ListedEntry {
  std::string name;                 // the entry's name, valid UTF-8
  unsigned char type = DT_UNKNOWN;  // as the listing records it (a link is DT_LNK)
};

class FolderListing {
 public:
  // Fails with the file-system error text when `folder` cannot be listed (also
  // for the empty path, a path that is not a folder and one holding a NUL).
  static Result<FolderListing> open(const std::filesystem::path& folder);

  FolderListing(FolderListing&& other) noexcept;
  FolderListing& operator=(FolderListing&& other) noexcept;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  // The next entry with a valid UTF-8 name, nullopt at the end, or the error
  // text of a failed read.
  Result<std::optional<ListedEntry>> next();

  // The entry's own metadata (a link is not followed), or nullopt when it
  // cannot be read.
  std::optional<struct stat> own_metadata(const ListedEntry& entry) const;

  // Folder and file tests with links followed; an entry whose metadata cannot
  // be read is neither.
  bool is_folder(const ListedEntry& entry) const;
  bool is_file(const ListedEntry& entry) const;

 private:
  explicit FolderListing(DIR* dir) : dir_(dir) {}
  std::optional<struct stat> followed_metadata(const ListedEntry& entry) const;

  DIR* dir_;
};

}  // namespace kv
