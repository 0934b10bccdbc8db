#include "core/base/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/base/fs_error.h"

namespace kv {

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return Err(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Err(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return Err(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode) || info.st_size < 0) return Err(kNotRegularFileText);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Err(os_error_text(errno));
  }
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Err(os_error_text(errno));
    }
    if (written == 0) return Err(os_error_text(EIO));
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace kv
