/*
 * Checks how per-book temporary folders under the process temp folder come and go. Each test runs
 * with TMPDIR pointed at a fresh folder by PrivateTempDir. It opens fixture books through
 * open_archive_task, then inspects the folders on disk, their permission bits and what
 * load_page_bytes returns. A book with an inner Rar gets one folder for the extracted file, and a
 * replaced book's folder lasts while a copied page still holds it. Death tests run in a child
 * process, so removing the process folder or calling exit there leaves the other tests untouched.
 */
#include "core/sources/book/book_temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/sources/archives/rar_reader.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/open_book.h"
#include "core/sources/book/page_bytes.h"
#include "tests/core/sources/book/book_test_support.h"

namespace kv {
namespace {

using testing::as_text;
using testing::book_fixture;

class BookTempDirs : public testing::PrivateTempDir {
 protected:
  // The book folders of this process, by name.
  std::vector<std::string> book_folders() const {
    std::vector<std::string> names;
    std::error_code missing;
    // The error_code overload turns a missing process folder into an empty list instead of an
    // exception, so a process that has made no folder yet, or has removed it, reports none.
    for (const auto& entry :
         std::filesystem::directory_iterator(process_temp_dir_path(), missing)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  static std::filesystem::perms mode_of(const std::filesystem::path& path) {
    // Masking with perms::all keeps only the nine rwx bits, so set-id and sticky bits never affect
    // a comparison with owner_all.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
  }
};

std::string page_text(std::uint64_t index) {
  auto page = load_page_bytes(index);
  // Folding the error into the string lets an EXPECT_EQ against page text show the load error when
  // a read fails.
  return page ? as_text(**page) : "error: " + page.error();
}

// nested.cbz sorts to a.jpg, b.zip/1.jpg, b.zip/2.jpg, c.7z/1.png and vol/1.rar/x.jpg, so index 4
// is the one page served from the extracted inner Rar. Each fixture page holds
// "page:<book>:<key>".
constexpr char kRarPage[] = "page:nested:vol/1.rar/x.jpg";

TEST_F(BookTempDirs, FailedOpensLeaveTheCurrentBooksInnerRarPagesReadable) {
  ASSERT_TRUE(open_archive_task(book_fixture("nested.cbz"), true));
  ASSERT_EQ(page_text(4), kRarPage);
  const std::vector<std::string> current = book_folders();
  // The inner Rar was extracted into exactly one book folder.
  ASSERT_EQ(current.size(), 1u);
  // Each of these opens fails, and each failure must leave both the Rar page and a plain inner-Zip
  // page readable from the current book.
  for (const char* failing :
       {"missing.cbz", "not_a_zip.cbz", "deep.cbz", "rar_without_pages.cbz"}) {
    ASSERT_FALSE(open_archive_task(book_fixture(failing), true)) << failing;
    EXPECT_EQ(page_text(4), kRarPage) << failing;
    EXPECT_EQ(page_text(1), "page:nested:b.zip/1.jpg") << failing;
    // The failed open removed its own folder, and only that.
    EXPECT_EQ(book_folders(), current) << failing;
  }
}

TEST_F(BookTempDirs, PreviousBooksFolderGoesOnceItIsReplacedAndItsLastReaderIsDone) {
  ASSERT_TRUE(open_archive_task(book_fixture("swap_x.cbz"), true));
  auto held = copy_current_page(3);  // the first page of the inner Rar
  // The page copy carries its own temp_dir reference, which is what keeps the swap_x folder alive
  // below.
  ASSERT_TRUE(held && held->page.nested && held->page.nested->extracted);
  const std::filesystem::path x_folder = held->temp_dir->path();

  // swap_y replaces swap_x and its inner Rar has the same name, so only separate book folders keep
  // the two extracted files apart.
  ASSERT_TRUE(open_archive_task(book_fixture("swap_y.cbz"), true));
  EXPECT_EQ(page_text(3), "page:swap_y:vol.rar/1.jpg");
  // Same inner name, another file: the reader of the replaced book still gets its own bytes.
  EXPECT_NE(*held->page.nested->extracted, *copy_current_page(3)->page.nested->extracted);
  // Reading the held path after the replacement proves the old folder and its file still exist.
  auto x_page = read_rar_entry(*held->page.nested->extracted, held->page.name);
  ASSERT_TRUE(x_page) << x_page.error();
  EXPECT_EQ(as_text(*x_page), "page:swap_x:vol.rar/1.jpg");

  // Replacing the Result drops the last holder of swap_x's folder, which must then be removed at
  // once.
  held = Err("let go");
  EXPECT_FALSE(std::filesystem::exists(x_folder));
  EXPECT_EQ(book_folders().size(), 1u);
  // After this open no book folder is left, so swap_y's folder, with no reader holding it, goes as
  // soon as it is replaced.
  ASSERT_TRUE(open_archive_task(book_fixture("twenty.cbz"), true));
  EXPECT_TRUE(book_folders().empty());
}

TEST_F(BookTempDirs, FoldersOfOursOpenToOthersAreClosedAgain) {
  // Widening existing folders before the open checks that an open tightens folders already
  // present, not only ones it creates.
  const std::filesystem::path root = tmp_ / "Korvelanth_nested";
  std::filesystem::create_directories(process_temp_dir_path());
  std::filesystem::permissions(root, std::filesystem::perms::all);
  // Gives the process folder owner_all plus group read and others execute, so every extra bit must
  // be cleared by the open.
  std::filesystem::permissions(process_temp_dir_path(), std::filesystem::perms::owner_all |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_exec);
  ASSERT_TRUE(open_archive_task(book_fixture("nested.cbz"), true));
  EXPECT_EQ(page_text(4), kRarPage);
  EXPECT_EQ(mode_of(root), std::filesystem::perms::owner_all);
  EXPECT_EQ(mode_of(process_temp_dir_path()), std::filesystem::perms::owner_all);
  ASSERT_EQ(book_folders().size(), 1u);
  // The book folder created for the inner Rar is owner-only as well.
  EXPECT_EQ(mode_of(process_temp_dir_path() / book_folders().front()),
            std::filesystem::perms::owner_all);
}

TEST_F(BookTempDirs, BookFolderBehindALinkIsLeftAlone) {
  auto dir = BookTempDir::create();
  ASSERT_TRUE(dir) << dir.error();
  const std::filesystem::path folder = (*dir)->path();
  const std::filesystem::path elsewhere = tmp_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::ofstream(elsewhere / "keep") << "x";
  // The book folder is swapped for a directory symlink to a folder holding a file; releasing the
  // BookTempDir below must not delete through the link.
  std::filesystem::remove(folder);
  std::filesystem::create_directory_symlink(elsewhere, folder);
  dir = Err("let go");
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep"));
}

TEST_F(BookTempDirs, ReadsDuringOpensNeverReachAnotherBook) {
  // Two books with the same inner Rar name are opened in turn while four
  // readers read every page. A read whose generation did not move while it
  // ran must hold the bytes of the book installed with that generation.
  std::mutex mutex;
  std::map<std::uint64_t, std::string> book_of_generation;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> errors{0};
  std::atomic<int> foreign{0};
  // One list per reader, so readers append without locking; the lists are read only after every
  // join.
  std::vector<std::pair<std::uint64_t, std::string>> seen[4];
  std::string first_error;
  ASSERT_TRUE(open_archive_task(book_fixture("swap_y.cbz"), true));
  book_of_generation[current_book_generation()] = "swap_y";
  std::vector<std::thread> readers;
  readers.reserve(4);
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      for (std::uint64_t i = 0; !stop; ++i) {
        const std::uint64_t before = current_book_generation();
        // Offsetting by r spreads the four readers over indices 0 to 8 at different points.
        auto page = load_page_bytes((i + static_cast<std::uint64_t>(r)) % 9);
        const std::uint64_t after = current_book_generation();
        ++reads;
        if (!page) {
          // Only the first error's message is kept, under the mutex, to explain a failure below.
          if (errors++ == 0) {
            std::lock_guard lock(mutex);
            first_error = page.error();
          }
          continue;
        }
        if (before == after) seen[r].emplace_back(before, as_text(**page));
      }
    });
  }
  // Starting with swap_x after swap_y makes each of the 60 rounds switch books while the readers
  // run.
  for (int round = 0; round < 60; ++round) {
    const std::string book = round % 2 == 0 ? "swap_x" : "swap_y";
    ASSERT_TRUE(open_archive_task(book_fixture(book + ".cbz"), true));
    std::lock_guard lock(mutex);
    // The readers never touch this map, and it is only looked up after the joins.
    book_of_generation[current_book_generation()] = book;
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  for (const auto& list : seen) {
    for (const auto& [generation, text] : list) {
      const auto book = book_of_generation.find(generation);
      // rfind at position 0 is a prefix test: the text must start with "page:<book>:". A read
      // whose generation has no recorded book is not counted.
      if (book != book_of_generation.end() && text.rfind("page:" + book->second + ":", 0) != 0) {
        ++foreign;
      }
    }
  }
  std::printf("%d reads, %d errors, %d of another book\n", reads.load(), errors.load(),
              foreign.load());
  EXPECT_EQ(errors, 0) << first_error;
  EXPECT_EQ(foreign, 0);
}

using BookTempDirsDeathTest = BookTempDirs;

TEST_F(BookTempDirsDeathTest, TheProgramsEndRemovesOnlyItsOwnFolder) {
  // The threadsafe style re-runs the test binary for the child, so the child starts with no book
  // open and no threads from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A folder under the nested root that this process did not create; it must survive the process's
  // own cleanup.
  const std::filesystem::path other = tmp_ / "Korvelanth_nested" / "1" / "2";
  // The child exits 0 only if every step holds. The first open must make the process folder, and
  // remove_process_temp_dir must delete it. A later open of nested.cbz must still give 4 pages,
  // with the inner Rar skipped and its skip line captured off stderr. That open must not recreate
  // the folder, and the foreign folder must remain.
  EXPECT_EXIT(
      {
        std::filesystem::create_directories(other);
        const bool opened = open_archive_task(book_fixture("nested.cbz"), true).ok() &&
                            std::filesystem::exists(process_temp_dir_path());
        remove_process_temp_dir();
        const bool removed = !std::filesystem::exists(process_temp_dir_path());
        // Nothing may appear behind the final removal: the inner Rar is skipped.
        ::testing::internal::CaptureStderr();
        auto later = open_archive_task(book_fixture("nested.cbz"), true);
        ::testing::internal::GetCapturedStderr();
        const bool nothing_new =
            later.ok() && later->count == 4 && !std::filesystem::exists(process_temp_dir_path());
        std::exit(opened && removed && nothing_new && std::filesystem::exists(other) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(BookTempDirsDeathTest, ExitWhileOpensAndReadsStillRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Detached threads keep opening and reading while std::exit runs static destructors and exit
  // handlers; the child must still end with code 0.
  EXPECT_EXIT(
      {
        for (int t = 0; t < 4; ++t) {
          std::thread([t] {
            for (std::uint64_t i = 0;; ++i) {
              if (t == 0) {
                (void)open_archive_task(book_fixture(i % 2 == 0 ? "swap_x.cbz" : "swap_y.cbz"),
                                        true);
              } else {
                (void)load_page_bytes(i % 9);
              }
            }
          }).detach();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv
