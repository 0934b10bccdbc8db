#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/base/path_text.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// mkstemp's six random characters, letters and digits.
constexpr std::size_t kRandomLength = 6;

Error fail(const std::string& what, const fs::path& path, int error) {
  return Err(what + " " + path_text(path) + ": " + os_error_text(error));
}

std::string temporary_prefix(const fs::path& path) { return "." + path.filename().string() + "."; }

bool is_temporary_of(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A temporary file of a writer that ended before its rename: nobody holds its
// lock any more (the kernel drops a killed writer's locks). A live writer holds
// the lock from just after creating the file until it is renamed or removed.
void remove_if_abandoned(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  ::unlink(file.c_str());
}

void remove_abandoned_temporaries(const fs::path& path) {
  const std::string prefix = temporary_prefix(path);
  std::error_code error;
  for (fs::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (is_temporary_of(entry->path().filename().string(), prefix)) {
      remove_if_abandoned(entry->path());
    }
  }
}

// A new temporary file beside `path`, locked as being written. A file that a
// cleaner removed between its creation and the lock is replaced.
Result<std::pair<UniqueFd, std::string>> create_temporary(const fs::path& path) {
  while (true) {
    std::string name = (path.parent_path() / (temporary_prefix(path) + "XXXXXX"));
    UniqueFd fd(::mkstemp(name.data()));
    if (!fd.valid()) return fail("cannot create a file beside", path, errno);
    struct stat info {};
    if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &info) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      return fail("cannot lock a file beside", path, error);
    }
    if (info.st_nlink > 0) return std::pair{std::move(fd), std::move(name)};
  }
}

}  // namespace

Status write_file_atomically(const fs::path& path, std::string_view contents) {
  remove_abandoned_temporaries(path);
  auto created = create_temporary(path);
  if (!created) return std::move(created).take_error();
  auto& [fd, temporary] = *created;
  Status written = write_all(fd.get(), contents);
  if (written.ok() && ::fsync(fd.get()) != 0) written = Err(os_error_text(errno));
  // Renamed while still locked, so no cleaner ever takes it for abandoned.
  if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = Err(os_error_text(errno));
  }
  if (!written.ok()) ::unlink(temporary.c_str());
  if (fd.close() != 0 && written.ok()) written = Err(os_error_text(errno));
  if (!written.ok()) return Err("cannot write " + path_text(path) + ": " + written.error());
  return {};
}

}  // namespace kv
