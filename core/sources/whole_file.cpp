#include "core/sources/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/base/prefault.h"

namespace kv {
namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 16;

// Bytes or text alike: both are filled in place, never copied.
template <typename Buffer>
Result<Buffer> read_open_file(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    return Err(os_error_text(errno));
  }
  Buffer out;
  // The size is only a hint: the file may grow or shrink while it is read.
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    out.reserve(static_cast<std::size_t>(info.st_size) + kReadBlock);
    // A large file would otherwise take a page fault for every page it fills.
    prefault_for_write(reinterpret_cast<std::uint8_t*>(out.data()), out.capacity());
  }
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + kReadBlock);
    const ssize_t got = ::read(fd, out.data() + used, kReadBlock);
    if (got < 0) {
      if (errno == EINTR) {
        out.resize(used);
        continue;
      }
      return Err(os_error_text(errno));
    }
    out.resize(used + static_cast<std::size_t>(got));
    if (got == 0) {
      return out;
    }
  }
}

template <typename Buffer>
Result<Buffer> read_path(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return Err(os_error_text(errno));
  }
  try {
    return read_open_file<Buffer>(fd.get());
  } catch (const std::bad_alloc&) {
    return Err(os_error_text(ENOMEM));
  }
}

}  // namespace

Result<Bytes> read_whole_file(const std::filesystem::path& path) { return read_path<Bytes>(path); }

Result<std::string> read_whole_text_file(const std::filesystem::path& path) {
  return read_path<std::string>(path);
}

}  // namespace kv
