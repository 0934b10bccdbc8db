#include "core/sources/book/page_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "core/sources/book/foreground_reads.h"
#include "core/sources/book/open_book.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/book/page_reads_in_flight.h"
#include "core/sources/file_identity.h"
#include "tests/core/sources/book/book_test_support.h"

namespace kv {
namespace {

using testing::as_text;
using testing::book_fixture;

const FileIdentity kFile{1, 2, 3, 4, 5};

TEST(PageBytesCache, KeepsTheLastFourReadOldestFirst) {
  PageBytesCache cache;
  for (std::uint64_t index = 0; index < 5; ++index) {
    cache.insert(7, index, kFile, share_bytes(Bytes{static_cast<std::uint8_t>(index)}), 7);
  }
  EXPECT_EQ(cache.find(7, 0, kFile), nullptr);
  for (std::uint64_t index = 1; index < 5; ++index) EXPECT_NE(cache.find(7, index, kFile), nullptr);
  // A hit does not protect page 1 from the next eviction.
  cache.insert(7, 5, kFile, share_bytes(Bytes{5}), 7);
  EXPECT_EQ(cache.find(7, 1, kFile), nullptr);
  EXPECT_NE(cache.find(7, 5, kFile), nullptr);
  // Only the generation that stored an entry is served from it, and only
  // while its file keeps the identity it had (here a new modification time).
  EXPECT_EQ(cache.find(8, 5, kFile), nullptr);
  EXPECT_EQ(cache.find(7, 5, FileIdentity{1, 2, 3, 4, 6}), nullptr);
}

TEST(PageBytesCache, InsertsOnlyForTheCurrentGenerationAndOncePerPage) {
  PageBytesCache cache;
  cache.insert(3, 0, kFile, share_bytes(Bytes{1}), 4);
  EXPECT_EQ(cache.size(), 0u);
  const SharedBytes first = share_bytes(Bytes{1});
  cache.insert(4, 0, kFile, first, 4);
  cache.insert(4, 0, kFile, share_bytes(Bytes{2}), 4);
  EXPECT_EQ(cache.find(4, 0, kFile), first);
  cache.insert(5, 1, kFile, share_bytes(Bytes{3}), 5);
  EXPECT_EQ(cache.size(), 1u);  // entries of generation 4 dropped
}

// The budget counts bytes, not entries: the oldest go first until the
// newest fits, and a buffer larger than the whole budget is never kept (its
// reader is served all the same), nor does it push the others out.
TEST(PageBytesCache, KeepsAtMostItsByteBudget) {
  PageBytesCache cache(10);
  const auto page = [](std::size_t size) { return share_bytes(Bytes(size, 1)); };
  cache.insert(1, 0, kFile, page(4), 1);
  cache.insert(1, 1, kFile, page(4), 1);
  cache.insert(1, 2, kFile, page(11), 1);
  EXPECT_EQ(cache.find(1, 2, kFile), nullptr);
  EXPECT_EQ(cache.size(), 2u);
  cache.insert(1, 3, kFile, page(5), 1);
  EXPECT_EQ(cache.find(1, 0, kFile), nullptr);
  EXPECT_NE(cache.find(1, 1, kFile), nullptr);
  EXPECT_NE(cache.find(1, 3, kFile), nullptr);
  cache.insert(1, 4, kFile, page(10), 1);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.find(1, 4, kFile), nullptr);
  // What other generations held is given back with them.
  cache.insert(2, 0, kFile, page(6), 2);
  cache.insert(2, 1, kFile, page(4), 2);
  EXPECT_EQ(cache.size(), 2u);
  cache.clear();
  cache.insert(2, 2, kFile, page(10), 2);
  EXPECT_EQ(cache.size(), 1u);
}

// A reader arriving while the same page of the same book is being read waits
// for that read and shares its buffer; another page, another generation or a
// reader after the read ended reads for itself.
TEST(PageReadsInFlight, OverlappingReadsOfOnePageShareOneRead) {
  PageReadsInFlight reads;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
  const SharedBytes page = share_bytes(Bytes{1, 2, 3});
  const auto slow_read = [&]() -> Result<SharedBytes> {
    ++runs;
    released.wait();
    return page;
  };
  std::thread first([&] { EXPECT_EQ(reads.share(1, 0, kFile, slow_read).value(), page); });
  std::thread second([&] {
    // Held back until the first is reading, so that it must share.
    while (runs.load() == 0) std::this_thread::yield();
    EXPECT_EQ(reads.share(1, 0, kFile, slow_read).value(), page);
  });
  while (reads.waiting() == 0) std::this_thread::yield();
  const auto own_read = [] { return Result<SharedBytes>(share_bytes(Bytes{9})); };
  for (const auto& [generation, index] : {std::pair{1, 1}, std::pair{2, 0}}) {
    auto other = reads.share(generation, index, kFile, own_read);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other.value(), page) << generation << " " << index;
  }
  release.set_value();
  first.join();
  second.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(reads.waiting(), 0u);
  auto after = reads.share(1, 0, kFile, own_read);
  EXPECT_EQ(*after.value(), Bytes{9});
}

// A reader that throws: the waiter gets the same exception, and the page is
// read afresh by the next caller instead of waiting on the abandoned read.
TEST(PageReadsInFlight, AReadThatThrowsEndsForEveryoneWaiting) {
  PageReadsInFlight reads;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
  const auto failing_read = [&]() -> Result<SharedBytes> {
    ++runs;
    released.wait();
    throw std::runtime_error("reader failed");
  };
  const auto message_of = [&](const PageReadsInFlight::Read& read) -> std::string {
    try {
      (void)reads.share(1, 0, kFile, read);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no exception";
  };
  std::string first_message, second_message;
  std::thread first([&] { first_message = message_of(failing_read); });
  std::thread second([&] {
    while (runs.load() == 0) std::this_thread::yield();
    second_message = message_of(failing_read);
  });
  while (reads.waiting() == 0) std::this_thread::yield();
  release.set_value();
  first.join();
  second.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(first_message, "reader failed");
  EXPECT_EQ(second_message, "reader failed");
  auto after = reads.share(1, 0, kFile, [] { return Result<SharedBytes>(share_bytes(Bytes{9})); });
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after.value(), Bytes{9});
}

// The sweep's wait: at once before any page read, never while one is in
// progress, and over as soon as the last one ends when no quiet is asked for.
TEST(ForegroundReads, TheSweepWaitsWhileAPageReadIsInProgress) {
  ForegroundReads reads;
  // A day: had the last end started at the clock's origin, this would hang.
  reads.wait_for_quiet(std::chrono::hours(24));
  std::atomic<bool> returned{false};
  std::optional<ForegroundReads::Scope> first(std::in_place, reads);
  std::optional<ForegroundReads::Scope> second(std::in_place, reads);
  std::thread sweep([&] {
    reads.wait_for_quiet(ForegroundReads::Clock::duration::zero());
    returned = true;
  });
  while (reads.waiting() == 0 && !returned) std::this_thread::yield();
  EXPECT_FALSE(returned);
  first.reset();
  second.reset();
  sweep.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(reads.waiting(), 0u);
}

TEST(NestedArchiveCache, EvictsTheLeastRecentlyUsed) {
  NestedArchiveCache cache;
  cache.insert(1, "A.zip", kFile, share_bytes(Bytes{1}), 1);
  cache.insert(1, "B.zip", kFile, share_bytes(Bytes{2}), 1);
  ASSERT_NE(cache.find(1, "A.zip", kFile), nullptr);
  cache.insert(1, "C.zip", kFile, share_bytes(Bytes{3}), 1);
  EXPECT_EQ(cache.find(1, "B.zip", kFile), nullptr);
  EXPECT_NE(cache.find(1, "A.zip", kFile), nullptr);
  EXPECT_NE(cache.find(1, "C.zip", kFile), nullptr);
  EXPECT_EQ(cache.find(2, "A.zip", kFile), nullptr);
}

TEST(LoadPageBytes, RangeAndRepeatedReads) {
  ASSERT_TRUE(open_archive_task(book_fixture("twenty.cbz"), true));
  auto beyond = load_page_bytes(20);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error(), "ページ番号が範囲外です");
  auto first = load_page_bytes(19);
  auto second = load_page_bytes(19);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(as_text(**first), "page:twenty:20.jpg");
  EXPECT_EQ(*first, *second);  // the same shared buffer, served from the cache
}

TEST(LoadPageBytes, ZeroToFourLeavesOneToFourCached) {
  ASSERT_TRUE(open_archive_task(book_fixture("twenty.cbz"), true));
  const std::uint64_t generation = current_book_generation();
  const FileIdentity file = file_identity(book_fixture("twenty.cbz")).value();
  for (std::uint64_t index = 0; index < 5; ++index) ASSERT_TRUE(load_page_bytes(index));
  EXPECT_EQ(page_bytes_cache().find(generation, 0, file), nullptr);
  for (std::uint64_t index = 1; index < 5; ++index) {
    EXPECT_NE(page_bytes_cache().find(generation, index, file), nullptr) << index;
  }
}

TEST(LoadPageBytes, InnerArchivesABACLeaveBEvicted) {
  ASSERT_TRUE(open_archive_task(book_fixture("inner_abc.cbz"), true));
  const std::uint64_t generation = current_book_generation();
  const FileIdentity file = file_identity(book_fixture("inner_abc.cbz")).value();
  for (std::uint64_t index : {0, 1, 0, 2}) {
    page_bytes_cache().clear();  // force each read through the inner archive
    auto page = load_page_bytes(index);
    ASSERT_TRUE(page) << page.error();
  }
  EXPECT_EQ(nested_archive_cache().find(generation, "B.zip", file), nullptr);
  EXPECT_NE(nested_archive_cache().find(generation, "A.zip", file), nullptr);
  EXPECT_NE(nested_archive_cache().find(generation, "C.zip", file), nullptr);
  auto b_again = load_page_bytes(1);
  ASSERT_TRUE(b_again);
  EXPECT_EQ(as_text(**b_again), "page:inner_abc:B.zip/1.jpg");
}

TEST(LoadPageBytes, NoPageOfAnotherBookIsEverServed) {
  // Readers hammer the caches while books with the same entry names are
  // opened in turn; after each open every page must be the new book's.
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  readers.reserve(4);
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      for (std::uint64_t i = 0; !stop; ++i) (void)load_page_bytes((i + r) % 10);
    });
  }
  for (int round = 0; round < 40; ++round) {
    const std::string book = round % 2 == 0 ? "gen_x" : "gen_y";
    ASSERT_TRUE(open_archive_task(book_fixture(book + ".cbz"), true));
    for (std::uint64_t index = 0; index < 10; ++index) {
      auto page = load_page_bytes(index);
      ASSERT_TRUE(page) << page.error();
      const std::string text = as_text(**page);
      EXPECT_EQ(text.rfind("page:" + book + ":", 0), 0u) << "round " << round << ": " << text;
    }
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
}

}  // namespace
}  // namespace kv
