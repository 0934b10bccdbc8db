#include "tests/core/imaging/imaging_book.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/sources/book/open_book.h"

namespace kv::testing {

std::uint64_t open_image_book(const TempTree& tree, const BookPages& pages) {
  for (const auto& [name, bytes] : pages) {
    tree.file(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  auto opened = open_folder_task(tree.root().string(), false, true);
  EXPECT_TRUE(opened.ok()) << opened.error();
  thumbnail_cache().clear();
  resized_page_cache().clear();
  reset_thumb_progress();
  return current_book_generation();
}

}  // namespace kv::testing
