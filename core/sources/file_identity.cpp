#include "core/sources/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/base/fs_error.h"

namespace kv {

namespace {

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{
      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
      static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

}  // namespace

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Err(os_error_text(errno));
  return identity_of(info);
}

Result<FileIdentity> file_identity_of_fd(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Err(os_error_text(errno));
  return identity_of(info);
}

}  // namespace kv
