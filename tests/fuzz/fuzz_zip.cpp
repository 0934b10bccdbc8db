// libFuzzer harness for the Zip reader over bytes: the listing, then every
// entry read both by index and by name.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sources/archives/zip/byte_source.h"
#include "core/sources/archives/zip/zip_archive.h"
#include "core/sources/archives/zip_reader.h"

namespace {

// Real entries this large are legitimate, but a mutated size field would
// make the run about memory rather than parsing.
constexpr std::uint64_t kMaxFuzzedEntry = 64ULL << 20;
constexpr std::size_t kMaxFuzzedEntries = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)kv::list_zip_entries_from_bytes(bytes);

  const kv::zip::MemorySource source(bytes);
  auto archive = kv::zip::ZipArchive::open(source);
  if (!archive.ok()) {
    return 0;
  }
  for (std::size_t i = 0; i < archive->entry_count() && i < kMaxFuzzedEntries; ++i) {
    if (archive->entry(i).uncompressed_size > kMaxFuzzedEntry) {
      continue;
    }
    auto opened = archive->open_entry(i);
    if (opened.ok()) {
      (void)archive->read(opened.value());
    }
    (void)kv::read_zip_entry_from_bytes(bytes, archive->entry(i).name);
  }
  return 0;
}
