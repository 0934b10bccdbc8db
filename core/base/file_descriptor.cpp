#include "core/base/file_descriptor.h"

#include <cerrno>

#include "core/base/fs_error.h"

namespace kv {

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
