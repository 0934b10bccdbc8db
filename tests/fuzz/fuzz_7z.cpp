// Feeds arbitrary bytes to the 7z reader over memory: list, list again
// refusing every encrypted entry, then read the first and the last entry.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/sources/archives/sevenz_reader.h"

// A declared size beyond what the allocator can give fails as it does in the
// release build, where libarchive reports it, instead of stopping the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> archive(data, size);
  auto names = kv::list_7z_entries_from_bytes(archive);
  (void)kv::list_7z_entries_from_bytes(archive, [](std::string_view) { return true; });
  if (names.ok() && !names.value().empty()) {
    (void)kv::read_7z_entry_from_bytes(archive, names.value().front());
    (void)kv::read_7z_entry_from_bytes(archive, names.value().back());
  }
  return 0;
}
