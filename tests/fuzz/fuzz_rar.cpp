// Feeds arbitrary bytes to the Rar reader: the library reads only files, so
// each input goes to one temporary file first; then list, read the first and
// the last entry, and read the first few entries the block index holds from
// their own blocks. The file is unlinked as soon as it is made and reached
// through /proc/self/fd, so nothing is left behind however the run ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/file_descriptor.h"
#include "core/sources/archives/rar_reader.h"

namespace {

struct InputFile {
  int fd = -1;
  std::filesystem::path path;
};

const InputFile& input_file() {
  static const InputFile file = [] {
    std::string name = (std::filesystem::temp_directory_path() / "fuzz_rar_XXXXXX").string();
    InputFile made;
    made.fd = mkstemp(name.data());
    if (made.fd < 0) std::abort();
    unlink(name.c_str());
    made.path = "/proc/self/fd/" + std::to_string(made.fd);
    return made;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InputFile& input = input_file();
  if (ftruncate(input.fd, 0) != 0 || lseek(input.fd, 0, SEEK_SET) != 0 ||
      !kv::write_all(input.fd, std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::abort();
  }
  auto names = kv::list_rar_entries(input.path);
  if (names.ok() && !names.value().empty()) {
    (void)kv::read_rar_entry(input.path, names.value().front());
    (void)kv::read_rar_entry(input.path, names.value().back());
  }
  if (auto index = kv::RarBlockIndex::build(input.path); index && names.ok()) {
    constexpr std::size_t kMostReads = 8;
    std::size_t reads = 0;
    for (const std::string& name : names.value()) {
      if (!index->find(name)) continue;
      (void)kv::read_rar_entry_alone(input.path, *index, name);
      if (++reads == kMostReads) break;
    }
  }
  return 0;
}
