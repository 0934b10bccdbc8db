/*
 * Tests the background thumbnail job, which thumbnail_generator runs for one book generation
 * against the shared progress counters and the process-wide thumbnail and page-bytes caches. Each
 * test opens a book in a temporary tree through open_image_book, which returns the generation that
 * the job and the cache entries are keyed by. Results are read back through read_thumb_progress
 * (total and completed) and through thumbnail_cache counts and lookups per generation. Two tests
 * run the job on its own thread and open another book meanwhile, so they can check what a
 * superseded job may still touch.
 */
#include "core/imaging/thumbnail_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/open_book.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"
#include "tests/core/imaging/imaging_book.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::BookPages;
using testing::gradient_image;
using testing::open_image_book;
using testing::TempTree;

TEST(ThumbnailJob, StartsOneWorkerOrTwoByProcessorCount) {
  // Each pair is processors then expected workers: up to two processors give one worker, three or
  // more give two, and zero still gives one.
  const std::pair<unsigned, unsigned> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {64, 2}};
  for (const auto& [processors, workers] : cases) {
    EXPECT_EQ(thumbnail_worker_count(processors), workers) << processors;
  }
}

// The three-digit numbers keep name order equal to index order, so the tests can name a page by
// its index; each width (40 + i) differs, so no two pages are the same image.
BookPages small_pages(int count) {
  BookPages pages;
  for (int i = 0; i < count; ++i) {
    pages.push_back(
        {"p" + std::to_string(100 + i) + ".png", gradient_image(40 + i, 30, 3, ".png")});
  }
  return pages;
}

TEST(ThumbnailJob, MakesEveryPageAndEndsWithAllCounted) {
  TempTree tree;
  BookPages pages = small_pages(10);
  pages.push_back({"p900.png", Bytes{'b', 'a', 'd'}});  // counted, never cached
  pages.push_back({"p901.avif", gradient_image(30, 20, 3, ".avif")});
  // Twelve pages: the ten gradients, the bad page at index 10 (p900 sorts after p109) and the AVIF
  // at index 11.
  const std::uint64_t generation = open_image_book(tree, pages);
  thumbnail_generator(generation);
  // Completed reaches the total even though one page fails, because a failed page is counted as
  // done.
  EXPECT_EQ(read_thumb_progress().completed, 12u);
  EXPECT_EQ(read_thumb_progress().total, 12u);
  EXPECT_EQ(thumbnail_cache().count(generation), 11u);
  EXPECT_FALSE(thumbnail_cache().contains(generation, 10));
  EXPECT_TRUE(thumbnail_cache().contains(generation, 11));
}

TEST(ThumbnailJob, LeavesThePageCacheToTheReader) {
  TempTree tree;
  const std::uint64_t generation = open_image_book(tree, small_pages(8));
  // Emptied first, so after the job a size of 1 can only be the entry that the reader's own load
  // made.
  page_bytes_cache().clear();
  SharedBytes read_by_reader = *load_page_bytes(7);
  thumbnail_generator(generation);
  EXPECT_EQ(thumbnail_cache().count(generation), 8u);
  // The job read all eight pages without leaving any of them in the page cache or evicting the
  // reader's entry.
  EXPECT_EQ(page_bytes_cache().size(), 1u);
  // A folder book's page is tagged with its own file.
  const FileIdentity file = file_identity(copy_current_page(7)->page.name).value();
  // The lookup key is the generation, the page index and the file's identity, and it returns the
  // very buffer the reader got.
  EXPECT_EQ(page_bytes_cache().find(generation, 7, file), read_by_reader);
}

TEST(ThumbnailJob, ReadsPagesOfInnerArchivesGroupByGroup) {
  auto opened = open_archive_task(std::string(KV_IMAGE_FIXTURES) + "/mixed.cbz", true);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_EQ(opened->count, 8u);
  // Cleared after the open, so the count below holds only what the job made.
  thumbnail_cache().clear();
  const std::uint64_t generation = current_book_generation();
  thumbnail_generator(generation);
  EXPECT_EQ(read_thumb_progress().completed, 8u);
  EXPECT_EQ(thumbnail_cache().count(generation), 8u);
}

TEST(ThumbnailJob, SkipsCachedPagesAndStillEndsAtTheTotal) {
  TempTree tree;
  const std::uint64_t generation = open_image_book(tree, small_pages(4));
  std::vector<SharedBytes> made;
  // page_thumbnail fills the cache before the job starts, so the job finds every page present
  // already.
  for (std::uint64_t i = 0; i < 4; ++i) made.push_back(*page_thumbnail(i));
  thumbnail_generator(generation);
  EXPECT_EQ(read_thumb_progress().completed, 4u);
  EXPECT_EQ(read_thumb_progress().total, 4u);
  // Pointer equality on the shared buffers shows that the job kept the existing entries and did
  // not rebuild them.
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(thumbnail_cache().find(generation, i), made[i]);
}

TEST(ThumbnailJob, ASupersededJobLeavesTheCountersAlone) {
  TempTree first;
  const std::uint64_t first_generation = open_image_book(first, small_pages(3));
  std::thread job(thumbnail_generator, first_generation);
  TempTree second;
  const std::uint64_t second_generation = open_image_book(second, small_pages(2));
  // Stored after the second open, so these values can survive only if the first job writes no
  // counters once it has been superseded.
  store_thumb_total(77);
  store_thumb_completed(5);
  job.join();
  EXPECT_EQ(read_thumb_progress().total, 77u);
  EXPECT_EQ(read_thumb_progress().completed, 5u);
  EXPECT_EQ(thumbnail_cache().count(second_generation), 0u);
}

TEST(ThumbnailJob, StopsOnceAnotherBookIsOpened) {
  TempTree first;
  BookPages pages;
  // Forty 1000 × 1500 JPEGs give the job enough work that it is still running when the second book
  // opens.
  const Bytes page = gradient_image(1000, 1500, 3, ".jpg");
  for (int i = 0; i < 40; ++i) pages.push_back({"p" + std::to_string(100 + i) + ".jpg", page});
  const std::uint64_t first_generation = open_image_book(first, pages);
  std::thread job(thumbnail_generator, first_generation);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits, for at most 30 seconds, until the job has finished at least one page, so the open below
  // lands while the job is mid-run.
  while (read_thumb_progress().completed == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(read_thumb_progress().total, 40u);
  TempTree second;
  const std::uint64_t second_generation = open_image_book(second, small_pages(1));
  job.join();
  // The new open reset the total; completed below 40 shows that the first job stopped early.
  EXPECT_EQ(read_thumb_progress().total, 0u);
  EXPECT_LT(read_thumb_progress().completed, 40u);
  EXPECT_EQ(thumbnail_cache().count(second_generation), 0u);
  // Nothing of the first book remains cached, and the stopped job stored nothing after the switch.
  EXPECT_EQ(thumbnail_cache().count(first_generation), 0u);
}

}  // namespace
}  // namespace kv
