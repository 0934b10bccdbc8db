// One page of a book: its entry name, and for a page inside an inner archive
// where that archive lives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/sources/archives/archive_kind.h"

namespace kv {

// Where a page inside an inner archive lives.
struct NestedPage {
  std::string outer;                               // the book entry holding the inner archive
  std::optional<std::filesystem::path> extracted;  // inner Rar: its file in the book's temp_dir
  ArchiveKind inner_kind = ArchiveKind::kZip;

  bool operator==(const NestedPage&) const = default;
};

struct PageEntry {
  // The entry name in the book (or the inner archive); a folder book's full path.
  std::string name;
  std::optional<NestedPage> nested;

  bool operator==(const PageEntry&) const = default;
};

// Entries own all their data, so a copy is already independent.
inline PageEntry clone_page_entry(const PageEntry& page) { return page; }

}  // namespace kv
