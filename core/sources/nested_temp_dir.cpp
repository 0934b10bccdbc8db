#include "core/sources/nested_temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"

namespace kv {

namespace {

std::filesystem::path system_temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                              : std::filesystem::path("/tmp");
}

std::filesystem::path nested_root() { return system_temp_dir() / "Korvelanth_nested"; }

// 0 when `dir` is a real folder of ours, else the errno that describes why not.
int check_private_dir(const std::filesystem::path& dir) {
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return ELOOP;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (info.st_uid != geteuid()) return EACCES;
  return 0;
}

Status make_private_dir(const std::filesystem::path& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Err(os_error_text(errno));
  if (const int problem = check_private_dir(dir); problem != 0) return Err(os_error_text(problem));
  return {};
}

}  // namespace

std::filesystem::path nested_temp_dir_path() {
  return nested_root() / std::to_string(static_cast<long>(getpid()));
}

Result<std::filesystem::path> create_nested_temp_dir() {
  std::error_code code;
  std::filesystem::create_directories(system_temp_dir(), code);
  if (code) return Err(fs_error_text(code));
  if (auto root = make_private_dir(nested_root()); !root) return std::move(root).take_error();
  const std::filesystem::path dir = nested_temp_dir_path();
  if (auto own = make_private_dir(dir); !own) return std::move(own).take_error();
  return dir;
}

Result<std::filesystem::path> write_nested_temp_file(const std::string& file_name,
                                                     std::span<const std::uint8_t> data) {
  auto dir = create_nested_temp_dir();
  if (!dir) return std::move(dir).take_error();
  const std::filesystem::path file = *dir / file_name;
  UniqueFd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return Err(os_error_text(errno));
  const Status written = write_all(
      fd.get(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return Err(written.error());
  if (fd.close() != 0) return Err(os_error_text(errno));
  return file;
}

void remove_nested_temp_dir() {
  // Only remove through folders that are ours, so no link is ever followed.
  if (check_private_dir(nested_root()) != 0) return;
  const std::filesystem::path dir = nested_temp_dir_path();
  if (check_private_dir(dir) != 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace kv
