#include "core/sources/archives/zip/entry_layout.h"

#include <algorithm>
#include <vector>

#include "core/sources/archives/zip/local_header.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// From the local header to the end of the data; a data descriptor after it
// is not counted, so the next header may follow it anywhere.
struct Extent {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

}  // namespace

Status check_entry_layout(const ByteSource& source, std::span<CentralEntry> entries,
                          std::uint64_t directory_offset) {
  std::vector<Extent> extents;
  extents.reserve(entries.size());
  for (CentralEntry& entry : entries) {
    auto data_offset = entry_data_offset(source, entry);
    if (!data_offset.ok()) continue;
    entry.data_offset = data_offset.value();
    // entry_data_offset has checked that the data ends inside the source.
    extents.push_back({entry.local_header_offset, data_offset.value() + entry.compressed_size});
  }
  std::sort(extents.begin(), extents.end(),
            [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].begin < extents[i - 1].end) {
      return invalid_archive("Entry data overlaps another entry");
    }
  }
  if (!extents.empty() && extents.back().end > directory_offset) {
    return invalid_archive("Entry data overlaps the central directory");
  }
  return {};
}

}  // namespace kv::zip
