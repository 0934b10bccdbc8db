// What an open does for imaging once the book is installed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/library/open_flow.h"
#include "core/library/settings_change.h"
#include "core/sources/book/current_book.h"
#include "tests/core/imaging/test_images.h"
#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

// TempTree::file takes the contents as a string, so the image bytes are copied into one.
std::string as_file(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(OpenFlowImaging, EmptiesTheCachesResetsTheCountersAndStartsTheJob) {
  testing::TempTree first;
  first.file("a.png", as_file(testing::gradient_image(40, 30, 3, ".png")));
  std::vector<std::function<void()>> started;
  // Records each work item instead of running it, so the test decides when the job runs.
  const StartBackground keep = [&](std::function<void()> work) {
    started.push_back(std::move(work));
  };
  ASSERT_TRUE(open_folder(first.root().string(), false, true, keep).ok());
  // This first open hands over exactly one item, the thumbnail job.
  ASSERT_EQ(started.size(), 1u);
  started[0]();  // the job, run here instead of on the pool
  EXPECT_EQ(read_thumb_progress().total, 1u);
  EXPECT_EQ(read_thumb_progress().completed, 1u);
  const std::uint64_t generation = current_book_generation();
  EXPECT_EQ(thumbnail_cache().count(generation), 1u);

  testing::TempTree second;
  second.file("b.png", as_file(testing::gradient_image(30, 40, 3, ".png")));
  second.file("c.png", as_file(testing::gradient_image(30, 40, 3, ".png")));
  ASSERT_TRUE(open_folder(second.root().string(), false, true, keep).ok());
  // Read before any new work runs: the open itself resets the counters and empties the old book's
  // thumbnails.
  EXPECT_EQ(read_thumb_progress().total, 0u);
  EXPECT_EQ(read_thumb_progress().completed, 0u);
  EXPECT_EQ(thumbnail_cache().count(generation), 0u);
  ASSERT_EQ(started.size(), 3u);  // the first book's freeing, then the new book's job
  // The third item is the new book's job; running it counts both of its pages.
  started[2]();
  EXPECT_EQ(read_thumb_progress().total, 2u);
  EXPECT_EQ(read_thumb_progress().completed, 2u);
}

TEST(OpenFlowImaging, ASettingsChangeDropsTheResizedPages) {
  testing::TempTree book;
  book.file("a.png", as_file(testing::gradient_image(40, 30, 3, ".png")));
  // This callback discards the work, so no job runs and the only resized entry comes from the
  // request below.
  ASSERT_TRUE(
      open_folder(book.root().string(), false, true, [](const std::function<void()>&) {}).ok());
  const std::uint64_t generation = current_book_generation();
  // Caches one resized page of 20 × 10 for this generation.
  ASSERT_TRUE(get_page_resized_task(0, 20, 10, current_resize_options).ok());
  EXPECT_EQ(resized_page_cache().count(generation), 1u);
  ResizeSettings settings;
  settings.unsharp = 1.5f;
  // Changing only the unsharp strength still empties the resized pages of the current book, and
  // the options then report the new value.
  change_resize_settings(settings);
  EXPECT_EQ(resized_page_cache().count(generation), 0u);
  EXPECT_EQ(current_resize_options().unsharp, 1.5f);
}

}  // namespace
}  // namespace kv
