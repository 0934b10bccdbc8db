// An owned POSIX file descriptor, opening a regular file to read, and
// writing a whole buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/base/result.h"

namespace kv {

// Closes its descriptor when destroyed; -1 holds nothing.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now and gives close(2)'s result (0 when nothing was held), for
  // writers that must know the data reached the file.
  int close() noexcept {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// What opening anything but a regular file to read gives (a folder gives the
// system's own "Is a directory" text instead).
inline constexpr char kNotRegularFileText[] = "通常のファイルではありません";

// A regular file opened to read, with its size when it was opened.
struct RegularFile {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// Opens `path` (links followed) and checks what was opened: a FIFO, device,
// socket or folder is refused at once, never waited on, and what the path
// names afterwards does not matter. The system's error text, or
// kNotRegularFileText.
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

// Writes all of `data`, retrying short and interrupted writes; the system's
// error text on failure.
Status write_all(int fd, std::string_view data);

}  // namespace kv
