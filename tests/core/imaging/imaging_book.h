// Folder books of generated pages for the imaging tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/bytes.h"
#include "tests/core/sources/temp_tree.h"

namespace kv::testing {

// (file name, content) of each page; natural order of the names is page order.
using BookPages = std::vector<std::pair<std::string, Bytes>>;

// Writes the pages into `tree` and opens its folder as the current book the
// way an open does, imaging caches emptied and progress reset. Returns the
// book's generation.
std::uint64_t open_image_book(const TempTree& tree, const BookPages& pages);

}  // namespace kv::testing
