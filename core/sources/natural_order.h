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

namespace kv {

// Natural order: ASCII letters compared without case, runs of ASCII digits as
// unsigned 128-bit numbers (0 when too long; on equal numbers the shorter run
// first, so "7" < "007"), everything else by code point; a prefix sorts first.
// Ill-formed UTF-8 compares as U+FFFD, as its path text would.
std::weak_ordering natural_compare(std::string_view a, std::string_view b);

// Stable sort of `items` ascending by natural_compare of key(item).
template <typename T, typename KeyFn>
void sort_natural_by(std::vector<T>& items, KeyFn key) {
  std::stable_sort(items.begin(), items.end(), [&key](const T& x, const T& y) {
    return std::is_lt(natural_compare(key(x), key(y)));
  });
}

void sort_names_natural(std::vector<std::string>& names);

// Page lists: each page travels with the key it is sorted by.
template <typename Entry>
void sort_page_keys(std::vector<std::pair<std::string, Entry>>& keyed_pages) {
  sort_natural_by(keyed_pages, [](const std::pair<std::string, Entry>& p) -> std::string_view {
    return p.first;
  });
}

// Extension tests (ASCII case-insensitive, the very end of the name only).
bool is_image_name(std::string_view name);    // .jpg .jpeg .png .webp .gif .avif .bmp
bool is_archive_name(std::string_view name);  // .zip .cbz .rar .cbr .7z .cb7
bool is_text_name(std::string_view name);     // .txt .md

// What macOS archivers add beside the real files: anything inside a folder
// "__MACOSX" and every AppleDouble file (a last component starting "._").
// Either "/" or "\" separates components.
bool is_macos_metadata_name(std::string_view name);

// An archive entry that is a page: an image name that is not macOS metadata.
bool is_page_name(std::string_view name);

// The kind of a folder-tree row: "folder", "archive", "image", "pdf", "text"
// or "other", tested in that order.
std::string_view entry_kind(std::string_view name, bool is_dir);

}  // namespace kv
