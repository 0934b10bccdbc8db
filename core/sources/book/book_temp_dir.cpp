#include "core/sources/book/book_temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"

namespace kv {

namespace {

// Shared by every book folder of the process: the next open id, and whether
// the program has ended. Never destroyed, as pool threads may still use it at
// exit.
struct ProcessTempDirs {
  std::mutex mutex;  // guards both fields; held while files are created or all are removed
  std::uint64_t next_id = 1;
  bool closed = false;
};

ProcessTempDirs& process_temp_dirs() {
  static auto* dirs = new ProcessTempDirs();
  return *dirs;
}

std::filesystem::path system_temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                              : std::filesystem::path("/tmp");
}

// 0 when `dir` is a real folder of ours, now closed to others, else the errno
// that describes why not. The checks and the repair go through one descriptor
// opened without following links, so nothing can be swapped in between.
int check_private_dir(const std::filesystem::path& dir) {
  const UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid()) {
    const int problem = errno;
    // A link is refused as one, not as "not a directory".
    return lstat(dir.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? ELOOP : problem;
  }
  if (fstat(fd.get(), &info) != 0) return errno;
  if (info.st_uid != geteuid()) return EACCES;
  if ((info.st_mode & 07777) != 0700 && fchmod(fd.get(), 0700) != 0) return errno;
  return 0;
}

Status make_private_dir(const std::filesystem::path& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Err(os_error_text(errno));
  if (const int problem = check_private_dir(dir); problem != 0) return Err(os_error_text(problem));
  return {};
}

// Removes `dir` with everything in it, but only when it and every folder of
// ours above it up to "Korvelanth_nested" are private, so no link is followed.
void remove_private_tree(const std::filesystem::path& root, const std::filesystem::path& dir) {
  for (std::filesystem::path step = dir;; step = step.parent_path()) {
    if (check_private_dir(step) != 0) return;
    if (step == root || !step.has_relative_path()) break;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// A fresh folder inside the process's folder. An open id left by an earlier
// process with the same id is skipped.
Result<std::filesystem::path> make_book_dir(ProcessTempDirs& dirs) {
  std::error_code code;
  std::filesystem::create_directories(system_temp_dir(), code);
  if (code) return Err(fs_error_text(code));
  if (auto root = make_private_dir(system_temp_dir() / "Korvelanth_nested"); !root) {
    return std::move(root).take_error();
  }
  const std::filesystem::path process_dir = process_temp_dir_path();
  if (auto own = make_private_dir(process_dir); !own) return std::move(own).take_error();
  for (;;) {
    std::filesystem::path dir = process_dir / std::to_string(dirs.next_id++);
    if (mkdir(dir.c_str(), 0700) == 0) return dir;
    if (errno != EEXIST) return Err(os_error_text(errno));
  }
}

}  // namespace

std::filesystem::path process_temp_dir_path() {
  return system_temp_dir() / "Korvelanth_nested" / std::to_string(static_cast<long>(getpid()));
}

Result<std::shared_ptr<BookTempDir>> BookTempDir::create() {
  ProcessTempDirs& dirs = process_temp_dirs();
  std::lock_guard lock(dirs.mutex);
  if (dirs.closed) return Err(os_error_text(ENOENT));
  auto dir = make_book_dir(dirs);
  if (!dir) return std::move(dir).take_error();
  return std::shared_ptr<BookTempDir>(new BookTempDir(std::move(*dir)));
}

BookTempDir::~BookTempDir() { remove_private_tree(path_.parent_path().parent_path(), path_); }

std::string BookTempDir::claim_name(const std::string& file_name) {
  std::lock_guard lock(mutex_);
  std::string name = file_name;
  for (int n = 2; used_names_.count(name) != 0; ++n) {
    const std::size_t dot = file_name.rfind('.');
    const std::string suffix = "~" + std::to_string(n);
    name = dot == std::string::npos || dot == 0
               ? file_name + suffix
               : file_name.substr(0, dot) + suffix + file_name.substr(dot);
  }
  used_names_.insert(name);
  return name;
}

Result<std::filesystem::path> BookTempDir::write_file(const std::string& file_name,
                                                      std::span<const std::uint8_t> data) {
  const std::filesystem::path file = path_ / claim_name(file_name);
  UniqueFd fd;
  {
    // Once the program has ended no file may appear behind its final removal.
    ProcessTempDirs& dirs = process_temp_dirs();
    std::lock_guard lock(dirs.mutex);
    if (dirs.closed) return Err(os_error_text(ENOENT));
    fd = UniqueFd(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  }
  if (!fd.valid()) return Err(os_error_text(errno));
  const Status written = write_all(
      fd.get(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return Err(written.error());
  if (fd.close() != 0) return Err(os_error_text(errno));
  return file;
}

void remove_process_temp_dir() {
  ProcessTempDirs& dirs = process_temp_dirs();
  std::lock_guard lock(dirs.mutex);
  dirs.closed = true;
  const std::filesystem::path process_dir = process_temp_dir_path();
  remove_private_tree(process_dir.parent_path(), process_dir);
}

}  // namespace kv
