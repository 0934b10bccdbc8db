#include "tests/core/sources/temp_tree.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kv::testing {

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kv-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  std::error_code error;
  // Folders a test made unreadable must be opened again before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root_, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, error);
    }
  }
  std::filesystem::remove_all(root_, error);
}

std::string TempTree::path(std::string_view relative) const {
  return (root_ / std::filesystem::path(relative)).native();
}

void TempTree::dir(std::string_view relative) const {
  std::filesystem::create_directories(path(relative));
}

void TempTree::file(std::string_view relative, std::string_view content) const {
  std::ofstream out(path(relative), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path(relative));
}

void TempTree::link(std::string_view relative, std::string_view target) const {
  std::filesystem::create_symlink(std::filesystem::path(target), path(relative));
}

void TempTree::mtime(std::string_view relative, long long seconds, long nanoseconds) const {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  if (utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("utimensat failed for " + path(relative));
  }
}

bool run_without_permission_override(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return true;
  }
  bool dropped = false;
  // Capabilities belong to each thread, so only this one gives them up.
  std::thread worker([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header, data) != 0) return;
    dropped = true;
    body();
  });
  worker.join();
  return dropped;
}

}  // namespace kv::testing
