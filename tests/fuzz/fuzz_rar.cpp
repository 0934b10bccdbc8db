// Feeds arbitrary bytes to the Rar reader: the library reads only files, so
// each input is written to one temporary file first; then list, and read the
// first and the last entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sources/rar_reader.h"

namespace {

const std::filesystem::path& input_file() {
  static const std::filesystem::path path = [] {
    auto file = std::filesystem::temp_directory_path() /
                ("fuzz_rar_" + std::to_string(::getpid()) + ".rar");
    std::atexit([] { std::filesystem::remove(input_file()); });
    return file;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(input_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto names = kv::list_rar_entries(input_file());
  if (names.ok() && !names.value().empty()) {
    (void)kv::read_rar_entry(input_file(), names.value().front());
    (void)kv::read_rar_entry(input_file(), names.value().back());
  }
  return 0;
}
