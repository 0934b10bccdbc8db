// The one name order of every list the core hands out, and the kind tests by
// extension. All pure functions of their arguments; any thread may call them.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sources/tree_entry.h"

namespace kv {

// Natural order: ASCII letters compared without case, runs of ASCII digits as
// unsigned 128-bit numbers (0 when too long; on equal numbers the shorter run
// first, so "7" < "007"), everything else by code point; a prefix sorts first.
// Ill-formed UTF-8 compares as U+FFFD, as its path text would.
std::weak_ordering natural_compare(std::string_view a, std::string_view b);

// Stable sort of `items` ascending by natural_compare of key(item). Short lists
// are sorted by straight insertion, which needs no scratch memory.
template <typename T, typename KeyFn>
void sort_natural_by(std::vector<T>& items, KeyFn key) {
  constexpr std::size_t kInsertionLimit = 20;
  const auto less = [&key](const T& x, const T& y) {
    return std::is_lt(natural_compare(key(x), key(y)));
  };
  if (items.size() < 2) return;
  if (items.size() > kInsertionLimit) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && less(items[i], items[j - 1])) --j;
    if (j != i) {
      const auto at = [&items](std::size_t k) {
        return items.begin() + static_cast<std::ptrdiff_t>(k);
      };
      std::rotate(at(j), at(i), at(i + 1));
    }
  }
}

void sort_names_natural(std::vector<std::string>& names);

// Page lists: each page travels with the key it is sorted by.
template <typename Entry>
void sort_page_keys(std::vector<std::pair<std::string, Entry>>& keyed_pages) {
  sort_natural_by(keyed_pages, [](const std::pair<std::string, Entry>& p) -> std::string_view {
    return p.first;
  });
}

// By `name` alone; folders and files are sorted separately by the caller.
void sort_tree_rows(std::vector<TreeEntry>& rows);

// Extension tests (ASCII case-insensitive, the very end of the name only).
bool is_image_name(std::string_view name);    // .jpg .jpeg .png .webp .gif .avif .bmp
bool is_archive_name(std::string_view name);  // .zip .cbz .rar .cbr .7z .cb7
bool is_text_name(std::string_view name);     // .txt .md

// The kind of a folder-tree row: "folder", "archive", "image", "pdf", "text"
// or "other", tested in that order.
std::string_view entry_kind(std::string_view name, bool is_dir);

}  // namespace kv
