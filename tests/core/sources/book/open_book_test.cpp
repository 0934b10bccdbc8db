/*
 * Tests opening books. open_archive_pages lists a Zip, Rar or 7z book's pages, including the pages
 * of inner archives. open_archive_task and open_folder_task install a book as the current one that
 * load_page_bytes reads. The cases check key order, Shift_JIS names, left-out macOS metadata,
 * refusal of encrypted pages, skipping of damaged or encrypted inner archives and extraction of
 * inner Rars into a per-book temp folder. Failure cases check that the page cache, the generation
 * and the readable pages stay as they were. The last tests use PrivateTempDir to check that nested
 * temp folders are owner-only and that a symlinked root is refused.
 */
#include "core/sources/book/open_book.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/sources/archives/archive_entry.h"
#include "core/sources/book/book_temp_dir.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/text/archive_texts.h"
#include "tests/core/sources/archives/archive_fixtures.h"
#include "tests/core/sources/book/book_test_support.h"

namespace kv {
namespace {

using testing::as_text;
using testing::book_fixture;
using testing::page_keys;

// One Zip book and its expected page keys, in the "name" or "outer/name" form page_keys builds.
struct PagesCase {
  const char* book;
  std::vector<std::string> keys;
};

class OpenArchivePages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(OpenArchivePages, PagesInNaturalOrderOfTheirKeys) {
  auto pages = open_archive_pages(book_fixture(GetParam().book), ArchiveKind::kZip);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(page_keys(pages->pages), GetParam().keys);
}

// order.cbz shows natural order: 1, 9, 10 rather than the byte order 1, 10, 9. nested.cbz shows
// inner Zip, 7z and Rar pages sorted among plain pages by their outer/name key.
INSTANTIATE_TEST_SUITE_P(Books, OpenArchivePages,
                         ::testing::Values(PagesCase{"order.cbz", {"1.png", "9.jpg", "10.jpg"}},
                                           // Keys that compare equal keep archive order.
                                           PagesCase{"case.cbz", {"A.jpg", "a.jpg"}},
                                           PagesCase{"nested.cbz",
                                                     {"a.jpg", "b.zip/1.jpg", "b.zip/2.jpg",
                                                      "c.7z/1.png", "vol/1.rar/x.jpg"}},
                                           // An archive inside an inner archive is not opened.
                                           PagesCase{"deep.cbz", {}}));

// Zip books whose names were stored in Shift_JIS without the UTF-8 flag.
TEST(OpenArchivePages, ShiftJisNamesSortAsTheirCharacters) {
  const std::string zips = KV_ZIP_FIXTURES;
  const struct {
    const char* book;
    std::vector<std::string> keys;
  } cases[] = {
      {"sjis_book.zip", {"あとがき.jpg", "カバー.jpg", "本文01.jpg", "本文02.jpg", "本文10.jpg"}},
      {"sjis_kana.zip", {"ア.jpg", "セ.jpg", "ソ.jpg", "タ.jpg", "チ.jpg", "ツ.jpg", "ト.jpg"}},
  };
  // The expected keys are UTF-8, so names must be decoded from Shift_JIS before they are sorted
  // and compared.
  for (const auto& c : cases) {
    auto pages = open_archive_pages(zips + "/" + c.book, ArchiveKind::kZip);
    ASSERT_TRUE(pages) << c.book << ": " << pages.error();
    EXPECT_EQ(page_keys(pages->pages), c.keys) << c.book;
  }
}

TEST(OpenArchiveTask, ShiftJisPagesAndTextsReadBackByTheirNames) {
  // Each entry's bytes are its own name, so each read below shows which stored entry a decoded
  // name led to.
  ASSERT_TRUE(open_archive_task(std::string(KV_ZIP_FIXTURES) + "/sjis_book.zip", true));
  // Each entry holds its own name.
  auto first = load_page_bytes(0);
  ASSERT_TRUE(first) << first.error();
  // Page 0 is the first sorted key of sjis_book.zip.
  EXPECT_EQ(as_text(**first), "あとがき.jpg");
  auto texts = list_archive_texts_task();
  ASSERT_TRUE(texts) << texts.error();
  EXPECT_EQ(*texts, std::vector<std::string>{"作品について.txt"});
  auto text = read_archive_text_task("作品について.txt");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "作品について.txt");
}

// "__MACOSX" folders and "._" files are metadata, not pages, in every kind of
// book and inside inner archives; "__MACOSX/._inner.zip" is not even tried.
TEST(OpenArchivePages, MacOsMetadataIsLeftOut) {
  // The same content packed as Zip, Rar and 7z.
  const std::pair<const char*, ArchiveKind> books[] = {{"macos.cbz", ArchiveKind::kZip},
                                                       {"macos.cbr", ArchiveKind::kRar},
                                                       {"macos.cb7", ArchiveKind::kSevenZip}};
  for (const auto& [book, kind] : books) {
    ::testing::internal::CaptureStderr();
    auto pages = open_archive_pages(book_fixture(book), kind);
    // Stderr must stay empty: the metadata inner archive would print a skip line if it were tried.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pages) << book << ": " << pages.error();
    EXPECT_EQ(page_keys(pages->pages),
              (std::vector<std::string>{"01.jpg", "inner.zip/1.jpg", "sub/02.jpg"}))
        << book;
    EXPECT_EQ(err, "") << book;
  }
}

// Headers readable, data encrypted: a book whose pages need a password is
// refused with the reader's password message, as an encrypted Zip is.
TEST(OpenArchivePages, EncryptedPagesRefuseTheBook) {
  using testing::archive_fixture;
  // Each archive has readable headers but encrypted data, and the refusal must start with that
  // kind's own reader message.
  const struct {
    const char* archive;
    ArchiveKind kind;
    std::string message_start;
  } refused[] = {
      {"encrypted.rar", ArchiveKind::kRar, "Password for encrypted archive not specified"},
      {"encrypted.7z", ArchiveKind::kSevenZip, "7zを読めません: "},
  };
  for (const auto& c : refused) {
    auto pages = open_archive_pages(archive_fixture(c.archive), c.kind);
    ASSERT_FALSE(pages) << c.archive;
    // rfind at position 0 tests that the error starts with message_start.
    EXPECT_EQ(pages.error().rfind(c.message_start, 0), 0u) << pages.error();
    // Reading the page directly fails too, and the book's error must contain that single-entry
    // read error.
    auto read = read_archive_entry(archive_fixture(c.archive), c.kind, "book/img/001.jpg");
    ASSERT_FALSE(read) << c.archive;
    EXPECT_NE(pages.error().find(read.error()), std::string::npos) << pages.error();
  }
  // Only pages count: an encrypted text beside a plain page does not refuse.
  for (const auto& [archive, kind] : {std::pair{"encrypted_text.rar", ArchiveKind::kRar},
                                      std::pair{"encrypted_text.7z", ArchiveKind::kSevenZip}}) {
    // An encrypted text entry next to a plain page does not refuse the book.
    auto pages = open_archive_pages(archive_fixture(archive), kind);
    ASSERT_TRUE(pages) << archive << ": " << pages.error();
    EXPECT_EQ(page_keys(pages->pages), std::vector<std::string>{"book/img/001.jpg"}) << archive;
  }
}

TEST(OpenArchivePages, InnerArchivesWithEncryptedPagesAreSkipped) {
  ::testing::internal::CaptureStderr();
  auto pages = open_archive_pages(book_fixture("encrypted_inner.cbz"), ArchiveKind::kZip);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(page_keys(pages->pages), std::vector<std::string>{"ok.jpg"});
  EXPECT_NE(err.find("内部アーカイブをスキップ: a.7z: 7zを読めません: "), std::string::npos) << err;
  EXPECT_NE(err.find("内部アーカイブをスキップ: b.rar: Password for encrypted archive not "
                     "specified\n"),
            std::string::npos)
      << err;
  // Exactly two lines: one skip line per inner archive and nothing else.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
}

TEST(OpenArchivePages, InnerRarIsExtractedUnderASanitizedName) {
  auto pages = open_archive_pages(book_fixture("nested.cbz"), ArchiveKind::kZip);
  ASSERT_TRUE(pages) << pages.error();
  // vol/1.rar/x.jpg sorts last, so the back page is the inner Rar's.
  const PageEntry& rar_page = pages->pages.back();
  ASSERT_TRUE(rar_page.nested && rar_page.nested->extracted);
  ASSERT_TRUE(pages->temp_dir);
  EXPECT_EQ(pages->temp_dir->path().parent_path(), process_temp_dir_path());
  // Here the inner path vol/1.rar became the file name vol_1.rar inside the book folder.
  EXPECT_EQ(*rar_page.nested->extracted, pages->temp_dir->path() / "vol_1.rar");
  EXPECT_EQ(rar_page.nested->inner_kind, ArchiveKind::kRar);
  // A plain entry's page has no nested part.
  EXPECT_FALSE(pages->pages.front().nested);
}

TEST(OpenArchivePages, DamagedInnerArchiveIsSkippedWithOneLine) {
  ::testing::internal::CaptureStderr();
  auto pages = open_archive_pages(book_fixture("damaged_inner.cbz"), ArchiveKind::kZip);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(page_keys(pages->pages), std::vector<std::string>{"ok.jpg"});
  // The one skip line names the inner archive bad.zip.
  EXPECT_EQ(err.rfind("内部アーカイブをスキップ: bad.zip: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(OpenArchiveTask, ErrorsAndWhatStaysCurrent) {
  auto opened = open_archive_task(book_fixture("twenty.cbz"), false);
  ASSERT_TRUE(opened) << opened.error();
  // Archive results carry only count and initialIndex; folder results below add dir.
  EXPECT_EQ(open_result_json(*opened), R"({"count":20,"initialIndex":0})");
  const std::uint64_t generation = current_book_generation();
  ASSERT_TRUE(load_page_bytes(3));
  // One loaded page makes one cache entry, the baseline that caches_emptied is checked against.
  ASSERT_EQ(page_bytes_cache().size(), 1u);

  struct Failure {
    std::string path;
    std::string message_start;
    // Whether the failed open leaves the page cache empty: the unsupported-type refusal keeps the
    // entry, and every other failure here clears it.
    bool caches_emptied;
  };
  const Failure failures[] = {
      {book_fixture("twenty.txt"), "対応していないファイル形式です（Zip/Rar/7z）", false},
      {book_fixture("missing.cbz"), "", true},
      {book_fixture("not_a_zip.cbz"), "", true},
      {book_fixture("deep.cbz"), "画像が見つかりませんでした", true},
      {book_fixture("order.txt.rar"), "", true},
      {testing::archive_fixture("encrypted.rar"), "Password for encrypted archive not specified",
       true},
  };
  for (const Failure& failure : failures) {
    // Reloading page 3 before each failure restores one cache entry, since an earlier failure may
    // have emptied the cache.
    ASSERT_TRUE(load_page_bytes(3));
    auto result = open_archive_task(failure.path, false);
    ASSERT_FALSE(result) << failure.path;
    EXPECT_EQ(result.error().rfind(failure.message_start, 0), 0u) << result.error();
    EXPECT_EQ(page_bytes_cache().size(), failure.caches_emptied ? 0u : 1u) << failure.path;
    // No failure moves the generation. Page 19, the last of twenty.cbz's 20 pages, still reads
    // from that book.
    EXPECT_EQ(current_book_generation(), generation);
    auto page = load_page_bytes(19);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(as_text(**page), "page:twenty:20.jpg");
  }
}

// A FIFO under a book's name used to hold the open, and with it the open
// lock, until a writer came; every later open waited behind it.
TEST(OpenArchiveTask, AFifoBookFailsAtOnceAndTheNextOpenWorks) {
  // mkdtemp replaces the XXXXXX in place with a unique suffix, giving a fresh folder for the
  // FIFOs.
  std::string made = (std::filesystem::temp_directory_path() / "fifo-open-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::filesystem::path folder = made;
  // One FIFO per book extension, so Zip, Rar and 7z opens are each checked.
  for (const std::string name : {"book.cbz", "book.cbr", "book.cb7"}) {
    const std::filesystem::path fifo = folder / name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto result = open_archive_task(fifo.string(), true);
    ASSERT_FALSE(result) << name;
    EXPECT_NE(result.error().find("通常のファイルではありません"), std::string::npos)
        << result.error();
    // This open succeeding right after shows the failed FIFO open left nothing blocking later
    // opens.
    auto next = open_archive_task(book_fixture("twenty.cbz"), true);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->count, 20u);
  }
  std::filesystem::remove_all(folder);
}

TEST(OpenArchiveTask, EveryOpenMovesTheGenerationAndEmptiesTheCaches) {
  ASSERT_TRUE(open_archive_task(book_fixture("twenty.cbz"), true));
  ASSERT_TRUE(load_page_bytes(0));
  const std::uint64_t before = current_book_generation();
  // Reopening the same file still counts as a new book: the generation moves by exactly one and
  // the cache is emptied.
  auto again = open_archive_task(book_fixture("twenty.cbz"), true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->initial_index, 0u);
  EXPECT_EQ(current_book_generation(), before + 1);
  EXPECT_EQ(page_bytes_cache().size(), 0u);
}

TEST(OpenArchiveTask, CollidingInnerRarNamesKeepTheirOwnFiles) {
  // The two inner Rars sit at a/b.rar and a_b.rar. Turning the slash into an underscore, as
  // vol/1.rar became vol_1.rar, would give both a_b.rar, yet each must read its own page.
  ASSERT_TRUE(open_archive_task(book_fixture("collide.cbz"), true));
  auto first = load_page_bytes(0);
  auto second = load_page_bytes(1);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(as_text(**first), "page:collide:a/b.rar/p.jpg");
  EXPECT_EQ(as_text(**second), "page:collide:a_b.rar/p.jpg");
}

class FolderBook : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds 1.jpg, 2.png, 10.jpg, a text file, a subfolder image and an empty folder; each file
    // holds page:folder:<name>.
    root_ = std::filesystem::path(::testing::TempDir()) / "folder_book";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "sub");
    for (const char* name : {"10.jpg", "2.png", "1.jpg", "notes.txt", "sub/0.jpg"}) {
      std::ofstream(root_ / name) << "page:folder:" << name;
    }
    std::filesystem::create_directories(root_ / "empty");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string at(const char* name) const { return (root_ / name).string(); }

  std::filesystem::path root_;
};

TEST_F(FolderBook, OpensAtTheChosenImageOrTheFirstPage) {
  struct Case {
    std::string path;
    bool recursive;
    bool reset;
    std::uint64_t count;
    std::uint64_t initial;
  };
  // Natural order is 1.jpg, 2.png, 10.jpg, so 2.png opens at 1 and 10.jpg at 2. reset opens at 0,
  // as do a non-image file and the folder itself. recursive adds sub/0.jpg for 4 pages, and the
  // doubled-slash path opens at 0.
  const Case cases[] = {
      {at("2.png"), false, false, 3, 1},
      {at("10.jpg"), false, false, 3, 2},
      {at("2.png"), false, true, 3, 0},
      {at("notes.txt"), false, false, 3, 0},
      {root_.string(), false, false, 3, 0},
      {root_.string(), true, false, 4, 0},
      {root_.string() + "//2.png", false, false, 3, 0},
  };
  for (const Case& c : cases) {
    auto result = open_folder_task(c.path, c.recursive, c.reset);
    ASSERT_TRUE(result) << c.path << ": " << result.error();
    EXPECT_EQ(result->count, c.count) << c.path;
    EXPECT_EQ(result->initial_index, c.initial) << c.path;
  }
  auto opened = open_folder_task(at("2.png"), false, false);
  ASSERT_TRUE(opened);
  // Folder results add dir, the folder that was opened.
  EXPECT_EQ(open_result_json(*opened),
            R"({"count":3,"initialIndex":1,"dir":")" + root_.string() + R"("})");
  auto last = load_page_bytes(2);
  ASSERT_TRUE(last) << last.error();
  // Index 2 holds 10.jpg, confirming natural order in the installed book.
  EXPECT_EQ(as_text(**last), "page:folder:10.jpg");
}

TEST_F(FolderBook, FolderWithoutImagesChangesNothing) {
  ASSERT_TRUE(open_archive_task(book_fixture("twenty.cbz"), true));
  ASSERT_TRUE(load_page_bytes(5));
  const std::uint64_t generation = current_book_generation();
  // The failure message matches an archive without pages, and twenty.cbz keeps its cache entry and
  // generation.
  auto result = open_folder_task(at("empty"), false, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "画像が見つかりませんでした");
  EXPECT_EQ(page_bytes_cache().size(), 1u);
  EXPECT_EQ(current_book_generation(), generation);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

using PrivateTempDir = testing::PrivateTempDir;

TEST_F(PrivateTempDir, NestedFolderIsPrivate) {
  // Listing pages alone, without installing a book, creates the nested root and the process folder
  // for the inner Rar.
  auto pages = open_archive_pages(testing::book_fixture("nested.cbz"), ArchiveKind::kZip);
  ASSERT_TRUE(pages) << pages.error();
  const auto info = std::filesystem::status(tmp_ / "Korvelanth_nested");
  // Both folders are owner-only, with no group or other bits.
  EXPECT_EQ(info.permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_EQ(
      std::filesystem::status(process_temp_dir_path()).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
}

TEST_F(PrivateTempDir, LinkedNestedFolderIsRefusedAndTheInnerRarSkipped) {
  const std::filesystem::path elsewhere = tmp_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // The nested root is made a symlink to another folder before any open.
  std::filesystem::create_directory_symlink(elsewhere, tmp_ / "Korvelanth_nested");
  ::testing::internal::CaptureStderr();
  auto pages = open_archive_pages(testing::book_fixture("nested.cbz"), ArchiveKind::kZip);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(testing::page_keys(pages->pages).size(), 4u);  // everything but the inner Rar's page
  // The single skip line carries the OS error for the refused link.
  EXPECT_EQ(
      err,
      "内部アーカイブをスキップ: vol/1.rar: Too many levels of symbolic links (os error 40)\n");
  // Nothing was written through the link, and with the Rar skipped the pages hold no temp folder.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(pages->temp_dir);
}

}  // namespace
}  // namespace kv
