// What tells one book file from another at the same path: device, inode,
// size and modification time. A file replaced, rewritten or touched gets a
// new identity.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>

#include "core/base/result.h"

namespace kv {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
  std::int64_t mtime_nanoseconds = 0;

  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file at `path` (links followed), or the system's text.
Result<FileIdentity> file_identity(const std::filesystem::path& path);

// The identity of the file open as `fd`, or the system's text.
Result<FileIdentity> file_identity_of_fd(int fd);

}  // namespace kv
