#include "core/sources/whole_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/base/prefault.h"

namespace kv {
namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 16;
constexpr std::size_t kBeyondSizeBytes = std::size_t{1} << 20;

// -1 with errno set, or the bytes read (0 at the end of the file).
ssize_t read_some(int fd, void* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Bytes or text alike: both are filled in place, never copied. The size the
// file had when opened is only a hint: it may grow while it is read, and the
// kernel's pseudo-files say 0. So up to kBeyondSizeBytes more are read, and a
// file that holds more still (one whose reading never ends, as
// /proc/self/pagemap's nearly does) is refused, keeping memory bounded by
// the size.
template <typename Buffer>
Result<Buffer> read_open_file(const RegularFile& file) {
  if (file.size > kMaxWholeFileBytes) return Err(os_error_text(ENOMEM));
  const auto most = static_cast<std::size_t>(
      std::min<std::uint64_t>(file.size + kBeyondSizeBytes, kMaxWholeFileBytes));
  Buffer out;
  if (file.size > 0) {
    out.reserve(static_cast<std::size_t>(file.size) + kReadBlock);
    // A large file would otherwise take a page fault for every page it fills.
    prefault_for_write(reinterpret_cast<std::uint8_t*>(out.data()), out.capacity());
  }
  while (out.size() < most) {
    const std::size_t used = out.size();
    const std::size_t want = std::min(kReadBlock, most - used);
    out.resize(used + want);
    const ssize_t got = read_some(file.fd.get(), out.data() + used, want);
    if (got < 0) return Err(os_error_text(errno));
    out.resize(used + static_cast<std::size_t>(got));
    if (got == 0) return out;
  }
  // Some pseudo-files take only reads of whole 8-byte words.
  std::uint64_t beyond = 0;
  const ssize_t more = read_some(file.fd.get(), &beyond, sizeof beyond);
  if (more < 0) return Err(os_error_text(errno));
  if (more == 0) return out;
  return Err(most == kMaxWholeFileBytes ? os_error_text(ENOMEM) : kNotRegularFileText);
}

template <typename Buffer>
Result<Buffer> read_file(const RegularFile& file) {
  try {
    return read_open_file<Buffer>(file);
  } catch (const std::bad_alloc&) {
    return Err(os_error_text(ENOMEM));
  }
}

template <typename Buffer>
Result<Buffer> read_path(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::move(file).take_error();
  return read_file<Buffer>(*file);
}

}  // namespace

Result<Bytes> read_whole_file(const std::filesystem::path& path) { return read_path<Bytes>(path); }

Result<Bytes> read_whole_file(const RegularFile& file) { return read_file<Bytes>(file); }

Result<std::string> read_whole_text_file(const std::filesystem::path& path) {
  return read_path<std::string>(path);
}

}  // namespace kv
