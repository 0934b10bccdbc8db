// Pages of solid and non-solid books read through what is kept for the
// current book, compared byte for byte with the tools' own extraction.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "core/imaging/thumbnail_job.h"
#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/book_reading_state.h"
#include "core/sources/book/book_temp_dir.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/inner_reading_states.h"
#include "core/sources/book/open_book.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/book/page_read_ahead.h"
#include "tests/core/sources/file_bytes.h"
#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = KV_READING_FIXTURES;

// Every test here works under a temporary TMPDIR of its own.
class PrivateTmpdir : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kv-reading-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("TMPDIR", pattern, 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

 private:
  fs::path dir_;
};
const auto* const kTmpdir = ::testing::AddGlobalTestEnvironment(new PrivateTmpdir);

using ::kv::testing::file_bytes;

std::size_t open_book(const fs::path& path) {
  auto opened = open_archive_task(path.string(), true);
  EXPECT_TRUE(opened) << opened.error();
  return opened ? static_cast<std::size_t>(opened->count) : 0;
}

PageSource page_source(std::uint64_t index) {
  auto source = copy_current_page(index);
  EXPECT_TRUE(source) << source.error();
  return *source;
}

std::shared_ptr<BookReadingState> current_state() { return page_source(0).reading; }

// Reads the pages in `order` past the page cache and compares each with the
// tool's extraction in `extracted`.
void expect_pages_equal(const std::vector<std::size_t>& order, const fs::path& extracted) {
  for (std::size_t index : order) {
    page_bytes_cache().clear();
    auto page = load_page_bytes(index);
    ASSERT_TRUE(page) << page.error();
    const std::string name = page_source(index).page.name;
    ASSERT_EQ(**page, file_bytes(extracted / name)) << name;
  }
}

enum class Order { kForward, kBackward, kRandom };

std::vector<std::size_t> pages_in(Order order, std::size_t count) {
  std::vector<std::size_t> indices(count);
  for (std::size_t i = 0; i < count; ++i) indices[i] = i;
  if (order == Order::kBackward) std::reverse(indices.begin(), indices.end());
  if (order == Order::kRandom) std::shuffle(indices.begin(), indices.end(), std::mt19937(5));
  // Twice round, so the second pass meets what the first one kept.
  std::vector<std::size_t> twice = indices;
  twice.insert(twice.end(), indices.begin(), indices.end());
  return twice;
}

struct BookCase {
  const char* book;
  // The most decoder opens any order may take: a solid book is decoded once
  // (a solid 7z may lose the first entry it passed while finding out).
  std::uint64_t max_decoder_opens;
};

class ReadEveryOrder : public ::testing::TestWithParam<std::tuple<BookCase, Order>> {};

TEST_P(ReadEveryOrder, PagesEqualTheToolsExtraction) {
  const auto& [book, order] = GetParam();
  const std::size_t count = open_book(kFixtures / book.book);
  ASSERT_EQ(count, 18u);
  expect_pages_equal(pages_in(order, count), kFixtures / (std::string(book.book) + ".x"));
  EXPECT_LE(current_state()->decoder_opens(), book.max_decoder_opens);
}

constexpr std::uint64_t kAny = 1000;

INSTANTIATE_TEST_SUITE_P(
    Books, ReadEveryOrder,
    ::testing::Combine(::testing::Values(BookCase{"solid.cb7", 2}, BookCase{"plain.cb7", kAny},
                                         BookCase{"solid.cbr", 1}, BookCase{"plain.cbr", kAny},
                                         // Pages out of stored order are read from their
                                         // own blocks, never by walking there again.
                                         BookCase{"shuffled.cbr", 1}, BookCase{"deflated.cbz", 0}),
                       ::testing::Values(Order::kForward, Order::kBackward, Order::kRandom)));

TEST(ReadEveryOrder, NonSolidRarInArchiveOrderKeepsOneHandle) {
  open_book(kFixtures / "plain.cbr");
  const auto state = current_state();
  for (const char* name :
       {"00.jpg", "01.jpg", "04.jpg", "notes.txt", "05.jpg", "sub/07.jpg", "08.jpg", "17.jpg"}) {
    auto bytes = state->read(name);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(**bytes, file_bytes(kFixtures / "plain.cbr.x" / name)) << name;
  }
  EXPECT_EQ(state->decoder_opens(), 1u);
}

// A state of its own over `book`, with a budget that holds about two pages.
std::unique_ptr<BookReadingState> small_budget_state(const fs::path& book, const fs::path& folder,
                                                     ArchiveKind kind) {
  std::unordered_set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(book.string() + ".x")) {
    if (entry.is_regular_file()) {
      names.insert(fs::relative(entry.path(), book.string() + ".x").string());
    }
  }
  names.erase("notes.txt");
  return std::make_unique<BookReadingState>(
      book, kind, std::move(names), [folder]() -> Result<fs::path> { return folder; }, "kept",
      400'000);
}

TEST(KeptPages, BeyondTheBudgetPagesGoToAPrivateFileRemovedWithTheState) {
  testing::TempTree tree;
  for (auto [book, kind] : {std::pair{"solid.cb7", ArchiveKind::kSevenZip},
                            std::pair{"solid.cbr", ArchiveKind::kRar}}) {
    const fs::path path = kFixtures / book;
    auto state = small_budget_state(path, tree.root(), kind);
    const fs::path extracted = path.string() + ".x";
    // The last page first: the walk passes and keeps all the others.
    for (const char* name : {"17.jpg", "00.jpg", "sub/07.jpg", "16.jpg", "01.jpg"}) {
      auto bytes = state->read(name);
      ASSERT_TRUE(bytes) << bytes.error();
      EXPECT_EQ(**bytes, file_bytes(extracted / name)) << book << " " << name;
    }
    EXPECT_LE(state->decoder_opens(), 2u) << book;
    const auto spill = state->spill_path();
    ASSERT_TRUE(spill) << book;
    EXPECT_EQ(spill->parent_path(), tree.root());
    struct stat info {};
    ASSERT_EQ(::stat(spill->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());
    state.reset();
    EXPECT_FALSE(fs::exists(*spill)) << book;
  }
}

// Read front to back, a book keeps its pages only when going back to one
// could cost a walk of a solid block.
TEST(KeptPages, OnlyBooksThatMayBeSolidKeepThePagesReadInOrder) {
  for (auto [book, kept] :
       {std::pair{"solid.cb7", 18u}, std::pair{"plain.cb7", 0u}, std::pair{"solid.cbr", 18u},
        std::pair{"plain.cbr", 0u}, std::pair{"shuffled.cbr", 0u}}) {
    const std::size_t count = open_book(kFixtures / book);
    for (std::size_t index = 0; index < count; ++index) {
      page_bytes_cache().clear();
      ASSERT_TRUE(load_page_bytes(index)) << book << " " << index;
    }
    EXPECT_EQ(current_state()->kept_page_count(), kept) << book;
  }
}

TEST(KeptPages, AbsentNamesAndReadsAfterTheEndGiveThePlainReadersMessages) {
  for (const char* book : {"solid.cb7", "solid.cbr"}) {
    ASSERT_GT(open_book(kFixtures / book), 0u);
    const auto state = current_state();
    auto absent = state->read("missing.jpg");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error(), "エントリが見つかりません");
    // The failed walk left no harm: a page behind and one ahead still read.
    for (const char* name : {"17.jpg", "03.jpg", "notes.txt"}) {
      auto bytes = state->read(name);
      ASSERT_TRUE(bytes) << bytes.error();
      EXPECT_EQ(**bytes, file_bytes(kFixtures / (std::string(book) + ".x") / name));
    }
  }
}

TEST(KeptPages, AReplacedBookFileIsReadFresh) {
  for (const char* book : {"solid.cb7", "solid.cbr", "plain.cbr", "deflated.cbz"}) {
    testing::TempTree tree;
    const fs::path path = tree.root() / book;
    fs::copy_file(kFixtures / book, path);
    const std::size_t count = open_book(path);
    expect_pages_equal(pages_in(Order::kForward, count), kFixtures / (std::string(book) + ".x"));
    // Replaced by a new file under the same name...
    fs::copy_file(kFixtures / (std::string("alt_") + book), tree.root() / "new");
    fs::rename(tree.root() / "new", path);
    expect_pages_equal(pages_in(Order::kBackward, count),
                       kFixtures / (std::string("alt_") + book + ".x"));
    // ... and rewritten in place, the same inode with a new size and time.
    fs::copy_file(kFixtures / book, path, fs::copy_options::overwrite_existing);
    expect_pages_equal(pages_in(Order::kRandom, count), kFixtures / (std::string(book) + ".x"));
  }
}

// Nothing cached or read ahead from the file before it was replaced is served
// after: the first pages come through the page cache and the read ahead
// (no cache emptied between reads), then every page is read again.
TEST(KeptPages, PagesCachedOrReadAheadFromAReplacedFileAreNotServed) {
  for (const char* book : {"deflated.cbz", "solid.cb7", "solid.cbr", "plain.cbr"}) {
    testing::TempTree tree;
    const fs::path path = tree.root() / book;
    fs::copy_file(kFixtures / book, path);
    const std::size_t count = open_book(path);
    const std::uint64_t generation = current_book_generation();
    // As get_page reads them: page 3 is read ahead.
    for (std::size_t index = 0; index < 3; ++index) {
      ASSERT_TRUE(load_page_bytes(index));
      page_read_ahead().after_read(generation, index);
    }
    page_read_ahead().wait_until_idle();
    fs::copy_file(kFixtures / (std::string("alt_") + book), tree.root() / "new");
    fs::rename(tree.root() / "new", path);
    const fs::path extracted = kFixtures / (std::string("alt_") + book + ".x");
    for (std::size_t index = 0; index < count; ++index) {
      auto page = load_page_bytes(index);
      ASSERT_TRUE(page) << page.error();
      const std::string name = page_source(index).page.name;
      EXPECT_EQ(**page, file_bytes(extracted / name)) << book << " " << name;
    }
  }
}

// What the open read of the book (a Zip's directory) serves only the file it
// was read from: a file replaced before the first page is read is read fresh.
TEST(KeptPages, ABookFileReplacedBeforeTheFirstReadIsReadFresh) {
  for (const char* book : {"deflated.cbz", "solid.cbr"}) {
    testing::TempTree tree;
    const fs::path path = tree.root() / book;
    fs::copy_file(kFixtures / book, path);
    const std::size_t count = open_book(path);
    fs::copy_file(kFixtures / (std::string("alt_") + book), tree.root() / "new");
    fs::rename(tree.root() / "new", path);
    expect_pages_equal(pages_in(Order::kForward, count),
                       kFixtures / (std::string("alt_") + book + ".x"));
  }
}

TEST(KeptPages, AFailedOpenDropsNothingOfTheCurrentBook) {
  const std::size_t count = open_book(kFixtures / "solid.cb7");
  expect_pages_equal(pages_in(Order::kForward, count), kFixtures / "solid.cb7.x");
  const auto state = current_state();
  const std::uint64_t opens = state->decoder_opens();
  testing::TempTree tree;
  tree.file("empty.cbz");
  for (const std::string& failing : {tree.path("missing.cb7"), tree.path("empty.cbz")}) {
    EXPECT_FALSE(open_archive_task(failing, true)) << failing;
  }
  EXPECT_EQ(current_state(), state);
  expect_pages_equal(pages_in(Order::kBackward, count), kFixtures / "solid.cb7.x");
  EXPECT_EQ(state->decoder_opens(), opens);
}

struct SpilledBook {
  std::weak_ptr<BookReadingState> state;
  fs::path spill;
};

// The solid .cbr opened with a budget small enough that its pages up to 17
// spill to the kept-pages file.
SpilledBook open_with_spilled_pages() {
  set_kept_pages_memory_budget(300'000);
  open_book(kFixtures / "solid.cbr");
  set_kept_pages_memory_budget(kKeptPagesMemoryBudget);
  SpilledBook book{current_state(), {}};
  EXPECT_TRUE(load_page_bytes(17));
  book.spill = book.state.lock()->spill_path().value_or(fs::path());
  EXPECT_TRUE(fs::exists(book.spill));
  return book;
}

TEST(KeptPages, TheStateAndItsFileAreDroppedWithTheirBook) {
  const SpilledBook previous = open_with_spilled_pages();
  open_book(kFixtures / "solid.cbr");
  EXPECT_TRUE(previous.state.expired());
  EXPECT_FALSE(fs::exists(previous.spill));
  EXPECT_NE(current_state(), nullptr);
}

TEST(KeptPages, AnOpenHandsTheReplacedBookToTheWorkThatFreesIt) {
  const SpilledBook previous = open_with_spilled_pages();
  std::vector<std::function<void()>> handed;
  OpenSteps steps;
  steps.free_replaced = [&handed](std::function<void()> free) {
    handed.push_back(std::move(free));
  };
  for (const fs::path& failing : {kFixtures / "missing.cbr", kFixtures / "solid.cbr.x"}) {
    EXPECT_FALSE(open_archive_task(failing.string(), true, steps)) << failing;
  }
  EXPECT_TRUE(handed.empty());  // a failed open replaces nothing

  ASSERT_TRUE(open_archive_task((kFixtures / "solid.cb7").string(), true, steps));
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_FALSE(previous.state.expired());  // the open returned before freeing it
  EXPECT_TRUE(fs::exists(previous.spill));
  EXPECT_TRUE(load_page_bytes(0));  // the new book reads meanwhile
  handed.front()();
  EXPECT_TRUE(previous.state.expired());
  EXPECT_FALSE(fs::exists(previous.spill));
}

// The programs remove the process's folder at their end; the kept pages live
// in the book's folder inside it.
TEST(KeptPages, TheSpillFileIsInTheBooksFolderAndGoesAtTheEnd) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_kept_pages_memory_budget(300'000);
    if (!open_archive_task((kFixtures / "solid.cbr").string(), true) || !load_page_bytes(17)) {
      _exit(2);
    }
    const auto spill = copy_current_page(0)->reading->spill_path();
    if (!spill || !fs::exists(*spill)) _exit(3);
    const std::string text = spill->string();
    if (write(channel[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
    remove_process_temp_dir();
    std::exit(0);
  }
  close(channel[1]);
  std::string spill;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) spill.append(buffer, got);
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(spill.empty());
  EXPECT_EQ(fs::path(spill).parent_path().parent_path().filename(), std::to_string(child));
  EXPECT_EQ(fs::path(spill).parent_path().parent_path().parent_path().filename(),
            "Korvelanth_nested");
  EXPECT_FALSE(fs::exists(spill));
}

TEST(KeptPages, ConcurrentReadersOfOneSolidBook) {
  for (const char* book : {"solid.cb7", "solid.cbr"}) {
    const std::size_t count = open_book(kFixtures / book);
    const fs::path extracted = kFixtures / (std::string(book) + ".x");
    std::vector<Bytes> expected;
    for (std::size_t i = 0; i < count; ++i) {
      expected.push_back(file_bytes(extracted / page_source(i).page.name));
    }
    // One walk to the end first: the 7z walk finds out from it that the book is
    // solid (Rar says so itself), so the readers' order cannot make it walk
    // again more than once, however their reads interleave.
    ASSERT_TRUE(load_page_bytes(count - 1));
    std::vector<std::thread> readers;
    std::atomic<int> mismatches{0};
    for (unsigned r = 0; r < 6; ++r) {
      readers.emplace_back([&, r] {
        std::mt19937 random(r);
        for (int n = 0; n < 40; ++n) {
          const std::size_t index = r % 2 == 0 ? random() % count : (n + r) % count;
          auto page = load_page_bytes(index);
          if (!page || **page != expected[index]) ++mismatches;
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(mismatches.load(), 0) << book;
    EXPECT_LE(current_state()->decoder_opens(), 2u) << book;
  }
}

TEST(KeptPages, BooksReplacedUnderReadersNeverServeAnotherBooksPage) {
  const fs::path books[] = {kFixtures / "solid.cb7", kFixtures / "alt_solid.cb7"};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (unsigned r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      for (std::uint64_t i = 0; !stop; ++i) (void)load_page_bytes((i * 7 + r) % 18);
    });
  }
  for (int round = 0; round < 8; ++round) {
    const fs::path& book = books[round % 2];
    open_book(book);
    for (std::size_t index : {17u, 2u, 9u}) {
      auto page = load_page_bytes(index);
      ASSERT_TRUE(page) << page.error();
      EXPECT_EQ(**page, file_bytes(book.string() + ".x/" + page_source(index).page.name))
          << "round " << round;
    }
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
}

TEST(StoredInnerArchives, LargeOnesAreReadWhereTheyLie) {
  ::testing::internal::CaptureStderr();
  const std::size_t count = open_book(kFixtures / "volumes.cbz");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Damaged stored bytes are found as before, by their CRC-32.
  EXPECT_EQ(
      err,
      "内部アーカイブをスキップ: flipped.zip: invalid Zip archive: CRC-32 checksum mismatch\n");
  ASSERT_EQ(count, 7u);
  const std::uint64_t generation = current_book_generation();
  const FileIdentity file = file_identity(kFixtures / "volumes.cbz").value();
  for (std::size_t index = 0; index < count; ++index) {
    page_bytes_cache().clear();
    auto page = load_page_bytes(index);
    ASSERT_TRUE(page) << page.error();
    const PageSource source = page_source(index);
    EXPECT_EQ(**page, file_bytes(kFixtures / "volumes.cbz.x" / source.page.nested->outer /
                                 source.page.name))
        << source.page.nested->outer << "/" << source.page.name;
  }
  EXPECT_EQ(nested_archive_cache().find(generation, "v1.cbz", file), nullptr);
  EXPECT_EQ(nested_archive_cache().find(generation, "v2.cbz", file), nullptr);
  EXPECT_NE(nested_archive_cache().find(generation, "small.zip", file), nullptr);
  const auto range = find_stored_zip_entry(kFixtures / "volumes.cbz", "v2.cbz");
  ASSERT_TRUE(range);
  auto absent = read_zip_entry_in_range(kFixtures / "volumes.cbz", *range, "9.jpg");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "specified file not found in archive");
  EXPECT_FALSE(find_stored_zip_entry(kFixtures / "volumes.cbz", "small.zip"));
  EXPECT_FALSE(find_stored_zip_entry(kFixtures / "volumes.cbz", "flipped.zip"));
}

// The tool's extraction of the inner archive that holds page `source`: the
// inner archives of the nested books are copies of solid.cb7 and solid.cbr.
fs::path inner_extraction(const PageSource& source) {
  return kFixtures /
         (source.page.nested->inner_kind == ArchiveKind::kRar ? "solid.cbr.x" : "solid.cb7.x");
}

std::shared_ptr<BookReadingState> inner_state(const std::string& outer) {
  const PageSource source = page_source(0);
  return source.inner ? source.inner->state_of(outer) : nullptr;
}

// The runs of consecutive pages of one inner archive, as page indices.
std::vector<std::vector<std::size_t>> inner_runs(std::size_t count) {
  std::vector<std::vector<std::size_t>> runs;
  std::string outer;
  for (std::size_t index = 0; index < count; ++index) {
    const std::string this_outer = page_source(index).page.nested->outer;
    if (runs.empty() || this_outer != outer) runs.emplace_back();
    outer = this_outer;
    runs.back().push_back(index);
  }
  return runs;
}

enum class InnerOrder { kForward, kBackward, kDeepFirst };

class SolidInnerArchives : public ::testing::TestWithParam<InnerOrder> {};

// Each inner archive is walked once whatever the order its pages are read
// in: in order, backwards, or its last page first.
TEST_P(SolidInnerArchives, PagesEqualTheToolsExtractionAndEachIsDecodedOnce) {
  const std::size_t count = open_book(kFixtures / "nested.cbz");
  ASSERT_EQ(count, 3 * 18u);
  std::vector<std::vector<std::size_t>> runs = inner_runs(count);
  ASSERT_EQ(runs.size(), 3u);
  if (GetParam() == InnerOrder::kBackward) {
    std::reverse(runs.begin(), runs.end());
    for (auto& run : runs) std::reverse(run.begin(), run.end());
  }
  for (auto& run : runs) {
    if (GetParam() == InnerOrder::kDeepFirst) run.insert(run.begin(), run.back());
    for (std::size_t index : run) {
      page_bytes_cache().clear();
      const PageSource source = page_source(index);
      auto page = load_page_bytes(index);
      ASSERT_TRUE(page) << page.error();
      ASSERT_EQ(**page, file_bytes(inner_extraction(source) / source.page.name))
          << source.page.nested->outer << "/" << source.page.name;
    }
    // Read again, every page is one the walk kept.
    for (std::size_t index : run) {
      page_bytes_cache().clear();
      ASSERT_TRUE(load_page_bytes(index));
    }
    const std::string outer = page_source(run.front()).page.nested->outer;
    const auto state = inner_state(outer);
    ASSERT_NE(state, nullptr) << outer;
    EXPECT_LE(state->decoder_opens(), 2u) << outer;
    EXPECT_EQ(state->kept_page_count(), 18u) << outer;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SolidInnerArchives,
                         ::testing::Values(InnerOrder::kForward, InnerOrder::kBackward,
                                           InnerOrder::kDeepFirst));

TEST(SolidInnerArchives, OneDroppedFromTheLastTwoDropsItsStateAndFiles) {
  const std::size_t count = open_book(kFixtures / "nested.cbz");
  const std::vector<std::vector<std::size_t>> runs = inner_runs(count);
  ASSERT_EQ(runs.size(), 3u);
  ASSERT_TRUE(load_page_bytes(runs[0].back()));
  std::weak_ptr<BookReadingState> first = inner_state("v1.7z");
  ASSERT_FALSE(first.expired());
  const fs::path first_file = first.lock()->path();
  EXPECT_TRUE(fs::exists(first_file));
  EXPECT_EQ(first_file.parent_path(), page_source(0).temp_dir->path());
  for (std::size_t run : {1, 2}) ASSERT_TRUE(load_page_bytes(runs[run].back()));
  EXPECT_EQ(page_source(0).inner->held(), (std::vector<std::string>{"v2.rar", "v3.7z"}));
  EXPECT_EQ(inner_state("v1.7z"), nullptr);
  // Freed beside the read that dropped it.
  while (!first.expired()) std::this_thread::yield();
  EXPECT_FALSE(fs::exists(first_file));
  // Read again, from a state of its own.
  page_bytes_cache().clear();
  auto page = load_page_bytes(runs[0].front());
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(**page, file_bytes(kFixtures / "solid.cb7.x" / page_source(runs[0].front()).page.name));
  EXPECT_EQ(page_source(0).inner->held(), (std::vector<std::string>{"v3.7z", "v1.7z"}));
}

TEST(SolidInnerArchives, AreDroppedWithTheirBook) {
  const std::size_t count = open_book(kFixtures / "nested.cbz");
  ASSERT_TRUE(load_page_bytes(count - 1));
  std::weak_ptr<BookReadingState> state = inner_state("v3.7z");
  ASSERT_FALSE(state.expired());
  const fs::path file = state.lock()->path();
  open_book(kFixtures / "solid.cbr");
  EXPECT_TRUE(state.expired());
  EXPECT_FALSE(fs::exists(file));
}

// A damaged inner page fails as reading the inner archive on its own fails:
// over the inner 7z's bytes, over the inner Rar's file.
TEST(SolidInnerArchives, DamagedPagesFailWithTheInnerReadersMessages) {
  ::testing::internal::CaptureStderr();
  const std::size_t count = open_book(kFixtures / "damaged_nested.cbz");
  ::testing::internal::GetCapturedStderr();
  ASSERT_GT(count, 0u);
  std::map<std::string, std::size_t> failed;
  for (std::size_t index = 0; index < count; ++index) {
    page_bytes_cache().clear();
    const PageSource source = page_source(index);
    const NestedPage& inner = *source.page.nested;
    Result<Bytes> alone =
        inner.extracted ? read_rar_entry(*inner.extracted, source.page.name)
                        : read_7z_entry_from_bytes(
                              *read_archive_entry(source.book_path, source.book_kind, inner.outer),
                              source.page.name);
    auto page = load_page_bytes(index);
    ASSERT_EQ(page.ok(), alone.ok()) << inner.outer << "/" << source.page.name;
    if (page) {
      EXPECT_EQ(**page, *alone) << inner.outer << "/" << source.page.name;
    } else {
      EXPECT_EQ(page.error(), alone.error()) << inner.outer << "/" << source.page.name;
      ++failed[inner.outer];
    }
  }
  EXPECT_GT(failed["v.7z"], 0u);
  EXPECT_GT(failed["v.rar"], 0u);
}

// The inner archives' kept pages count in the book's own budget: a budget
// that holds one inner archive's pages whole leaves the next one little room.
TEST(SolidInnerArchives, KeepPagesWithinTheBooksBudget) {
  set_kept_pages_memory_budget(3'000'000);  // the 18 pages are 2.4 MB
  const std::size_t count = open_book(kFixtures / "nested.cbz");
  set_kept_pages_memory_budget(kKeptPagesMemoryBudget);
  const std::vector<std::vector<std::size_t>> runs = inner_runs(count);
  for (std::size_t run : {0, 1}) {
    for (std::size_t index : runs[run]) {
      page_bytes_cache().clear();
      ASSERT_TRUE(load_page_bytes(index));
    }
  }
  const auto first = inner_state("v1.7z");
  const auto second = inner_state("v2.rar");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->spill_path(), std::nullopt);
  const auto spill = second->spill_path();
  ASSERT_TRUE(spill);
  EXPECT_EQ(spill->parent_path(), page_source(0).temp_dir->path());
  for (std::size_t index : runs[1]) {
    page_bytes_cache().clear();
    auto page = load_page_bytes(index);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(**page, file_bytes(kFixtures / "solid.cbr.x" / page_source(index).page.name));
  }
  EXPECT_EQ(second->kept_page_count(), 18u);
}

// What the thumbnail sweep decodes, the reader finds kept.
TEST(SolidInnerArchives, TheThumbnailSweepDecodesEachOnceForTheReader) {
  const std::size_t count = open_book(kFixtures / "nested.cbz");
  thumbnail_generator(current_book_generation());
  const std::vector<std::vector<std::size_t>> runs = inner_runs(count);
  for (const char* outer : {"v2.rar", "v3.7z"}) {
    const auto state = inner_state(outer);
    ASSERT_NE(state, nullptr) << outer;
    EXPECT_EQ(state->kept_page_count(), 18u) << outer;
  }
  const auto last = inner_state("v3.7z");
  const std::uint64_t opens = last->decoder_opens();
  EXPECT_LE(opens, 2u);
  for (std::size_t index : runs[2]) {
    page_bytes_cache().clear();
    auto page = load_page_bytes(index);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(**page, file_bytes(kFixtures / "solid.cb7.x" / page_source(index).page.name));
  }
  EXPECT_EQ(last->decoder_opens(), opens);
}

}  // namespace
}  // namespace kv
