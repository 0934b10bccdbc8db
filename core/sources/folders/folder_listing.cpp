#include "core/sources/folders/folder_listing.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/base/fs_error.h"
#include "core/base/utf8.h"

namespace kv {

Result<FolderListing> FolderListing::open(const std::filesystem::path& folder) {
  // The system would list the path cut short at the NUL, another folder.
  if (folder.native().find('\0') != std::string::npos) return Err(os_error_text(EINVAL));
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return Err(os_error_text(errno));
  return FolderListing(dir);
}

FolderListing::FolderListing(FolderListing&& other) noexcept
    : dir_(std::exchange(other.dir_, nullptr)) {}

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (this != &other) {
    if (dir_ != nullptr) closedir(dir_);
    dir_ = std::exchange(other.dir_, nullptr);
  }
  return *this;
}

FolderListing::~FolderListing() {
  if (dir_ != nullptr) closedir(dir_);
}

Result<std::optional<ListedEntry>> FolderListing::next() {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) return Err(os_error_text(errno));
      return std::optional<ListedEntry>();
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!is_valid_utf8(entry->d_name)) continue;
    return std::optional<ListedEntry>(ListedEntry{entry->d_name, entry->d_type});
  }
}

std::optional<struct stat> FolderListing::own_metadata(const ListedEntry& entry) const {
  struct stat info {};
  if (fstatat(dirfd(dir_), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return info;
}

std::optional<struct stat> FolderListing::followed_metadata(const ListedEntry& entry) const {
  struct stat info {};
  if (fstatat(dirfd(dir_), entry.name.c_str(), &info, 0) != 0) return std::nullopt;
  return info;
}

// The listing's type answers for everything but links and file systems that
// record no type; only those cost a metadata read.
bool FolderListing::is_folder(const ListedEntry& entry) const {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  const std::optional<struct stat> info = followed_metadata(entry);
  return info && S_ISDIR(info->st_mode);
}

bool FolderListing::is_file(const ListedEntry& entry) const {
  if (entry.type == DT_REG) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  const std::optional<struct stat> info = followed_metadata(entry);
  return info && S_ISREG(info->st_mode);
}

}  // namespace kv
