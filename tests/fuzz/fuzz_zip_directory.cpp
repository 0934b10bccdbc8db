// libFuzzer harness for the Zip directory alone: the end records, the central
// directory with its names, and every entry's local header. Nothing is
// decoded, so each run costs parsing only.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/utf8.h"
#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kv::zip::MemorySource source(bytes);
  auto archive = kv::zip::ZipArchive::open(source);
  if (!archive.ok()) return 0;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    const kv::zip::CentralEntry& entry = archive->entry(i);
    // Names reach the front end as JSON strings.
    if (!kv::is_valid_utf8(entry.name)) __builtin_trap();
    const auto found = archive->find(entry.name);
    if (!found || *found > i) __builtin_trap();
    auto opened = archive->open_entry(i);
    if (!opened.ok()) continue;
    // Whatever open_entry passes, read() may view without further checks.
    if (opened->data_offset > size || entry.compressed_size > size - opened->data_offset) {
      __builtin_trap();
    }
  }
  (void)archive->file_names();
  return 0;
}
