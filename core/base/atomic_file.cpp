#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/base/path_text.h"

namespace kv {
namespace {

Status fail(const std::string& what, const std::filesystem::path& path, int error) {
  return Err(what + " " + path_text(path) + ": " + os_error_text(error));
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail("cannot create a file beside", path, errno);
  Status written = write_all(fd, contents);
  if (written.ok() && ::fsync(fd) != 0) written = Err(os_error_text(errno));
  if (::close(fd) != 0 && written.ok()) written = Err(os_error_text(errno));
  if (written.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = Err(os_error_text(errno));
  }
  if (!written.ok()) {
    ::unlink(temporary.c_str());
    return Err("cannot write " + path_text(path) + ": " + written.error());
  }
  return {};
}

}  // namespace kv
