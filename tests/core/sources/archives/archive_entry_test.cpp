/*
 * Tests the archive front end. detect_format picks an ArchiveKind from a file name, and
 * sanitize_entry_name turns an entry name into one file-name component. list_archive_entries and
 * read_archive_entry dispatch to the Zip, Rar, 7z or folder readers by the kind they are given,
 * not by the file's content. Outcomes are checked through ok(), value() and error(), and the
 * expected strings pin both the readers' own texts and the prefixes the listing adds. Further
 * tests cover encrypted entries, non-regular files, concurrent reads and the per-entry size limit
 * with its decode budget.
 */
#include "core/sources/archives/archive_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/sources/archives/decode_budget.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/natural_order.h"
#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

using ::kv::testing::archive_fixture;
using ::kv::testing::source_bytes;

// The text detect_format gives for a name it does not recognise, also returned when a folder kind
// is listed.
constexpr char kUnsupported[] = "対応していないファイル形式です（Zip/Rar/7z）";

struct FormatCase {
  const char* name;
  bool recognised;
  ArchiveKind kind;
};

class DetectFormat : public ::testing::TestWithParam<FormatCase> {};

// Only the part after the last dot counts, with ASCII case folded. ".7Z" and "archive.tar.7z" are
// 7z, while "book.cbz.tar", a bare "zip" and "a.zipx" are refused. The kind field is not read for
// refused rows.
TEST_P(DetectFormat, DecidesByTheNameAlone) {
  auto kind = detect_format(GetParam().name);
  if (GetParam().recognised) {
    ASSERT_TRUE(kind.ok()) << kind.error();
    EXPECT_EQ(kind.value(), GetParam().kind);
  } else {
    ASSERT_FALSE(kind.ok());
    EXPECT_EQ(kind.error(), kUnsupported);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DetectFormat,
    ::testing::Values(
        FormatCase{"book.CBZ", true, ArchiveKind::kZip},
        FormatCase{".CBZ", true, ArchiveKind::kZip}, FormatCase{"a.Zip", true, ArchiveKind::kZip},
        FormatCase{"/home/u/My Books/vol.rar", true, ArchiveKind::kRar},
        FormatCase{"x.cBr", true, ArchiveKind::kRar},
        FormatCase{"a.cb7", true, ArchiveKind::kSevenZip},
        FormatCase{"a.7Z", true, ArchiveKind::kSevenZip},
        FormatCase{".7z", true, ArchiveKind::kSevenZip},
        FormatCase{".7Z", true, ArchiveKind::kSevenZip},
        FormatCase{"archive.tar.7z", true, ArchiveKind::kSevenZip},
        FormatCase{"a.7", false, ArchiveKind::kZip}, FormatCase{"zip", false, ArchiveKind::kZip},
        FormatCase{"7z", false, ArchiveKind::kZip}, FormatCase{"", false, ArchiveKind::kZip},
        FormatCase{"x.tar", false, ArchiveKind::kZip},
        FormatCase{"book.cbz.tar", false, ArchiveKind::kZip},
        FormatCase{"a.zipx", false, ArchiveKind::kZip},
        // Only A to Z fold: a full-width letter is another name.
        FormatCase{"a.\xEF\xBC\xBAip", false, ArchiveKind::kZip}));

struct SanitizeCase {
  std::string name;
  std::string safe;
};

class SanitizeEntryName : public ::testing::TestWithParam<SanitizeCase> {};

// Separators, colons and NUL become underscores. An empty name becomes "_", and "." and ".."
// become as many underscores, so none of these results is "." or "..". Dots inside a longer name
// stay because the slashes around them are replaced.
TEST_P(SanitizeEntryName, GivesOneSafeFileNameComponent) {
  EXPECT_EQ(sanitize_entry_name(GetParam().name), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(Names, SanitizeEntryName,
                         ::testing::Values(SanitizeCase{"a/b:c\\d.rar", "a_b_c_d.rar"},
                                           SanitizeCase{"第 1 巻 (kan).rar", "第 1 巻 (kan).rar"},
                                           SanitizeCase{"../../etc/passwd", ".._.._etc_passwd"},
                                           SanitizeCase{"/abs.rar", "_abs.rar"},
                                           SanitizeCase{"C:\\x.rar", "C__x.rar"},
                                           SanitizeCase{"...", "..."}, SanitizeCase{"", "_"},
                                           SanitizeCase{".", "_"}, SanitizeCase{"..", "__"},
                                           SanitizeCase{std::string("a\0b.rar", 7), "a_b.rar"}));

// Each kind must give exactly what its own lister gives for the same file, so a mismatch here
// points at dispatch rather than at a reader.
TEST(ListArchiveEntries, DispatchesByKind) {
  auto zip = list_archive_entries(archive_fixture("book.cbz"), ArchiveKind::kZip);
  ASSERT_TRUE(zip.ok()) << zip.error();
  EXPECT_EQ(zip.value(), list_zip_entries(archive_fixture("book.cbz")).value());
  EXPECT_EQ(zip.value().size(), 6U);

  auto rar = list_archive_entries(archive_fixture("solid.cbr"), ArchiveKind::kRar);
  ASSERT_TRUE(rar.ok()) << rar.error();
  EXPECT_EQ(rar.value(), list_rar_entries(archive_fixture("solid.cbr")).value());

  auto sevenzip = list_archive_entries(archive_fixture("solid.cb7"), ArchiveKind::kSevenZip);
  ASSERT_TRUE(sevenzip.ok()) << sevenzip.error();
  EXPECT_EQ(sevenzip.value(), list_7z_entries(archive_fixture("solid.cb7")).value());

  // The kind is what counts, not the content: a 7z file listed as Rar fails.
  auto wrong = list_archive_entries(archive_fixture("solid.cb7"), ArchiveKind::kRar);
  ASSERT_FALSE(wrong.ok());
  // A Rar listing failure puts its own prefix before the library's message.
  EXPECT_EQ(wrong.error(), "Rarを読めません: Not a RAR archive");

  // The folder kind is not listed through this function and gets the unsupported-format text.
  auto folder = list_archive_entries(archive_fixture("src"), ArchiveKind::kFolder);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), kUnsupported);
}

// Headers readable, data encrypted. encrypted.* holds one image;
// encrypted_text.* a plain image beside an encrypted text.
TEST(ListArchiveEntries, EncryptedEntriesFailOnlyWhereTheTestRefusesThem) {
  // Unlike 7z, Rar's password text comes back without a prefix, both from the failed listing and
  // from the direct read.
  constexpr char kRarPassword[] = "Password for encrypted archive not specified";
  const std::vector<std::string> image = {"book/img/001.jpg"};
  const std::vector<std::string> image_and_text = {"book/img/001.jpg", "book/notes.txt"};
  // With no refuse predicate, encrypted entries are listed as usual. With one, the listing fails
  // when the predicate accepts an encrypted entry's name; is_page_name passes over the encrypted
  // text file, so that listing succeeds.
  const struct {
    const char* archive;
    ArchiveKind kind;
    RefuseEncrypted refuse;
    const std::vector<std::string>* names;  // null: the listing fails
    const char* encrypted_name;
  } cases[] = {
      {"encrypted.rar", ArchiveKind::kRar, nullptr, &image, ""},
      {"encrypted.rar", ArchiveKind::kRar, is_page_name, nullptr, "book/img/001.jpg"},
      {"encrypted_text.rar", ArchiveKind::kRar, is_page_name, &image_and_text, ""},
      {"encrypted_text.rar", ArchiveKind::kRar, is_text_name, nullptr, "book/notes.txt"},
      {"encrypted.7z", ArchiveKind::kSevenZip, nullptr, &image, ""},
      {"encrypted.7z", ArchiveKind::kSevenZip, is_page_name, nullptr, "book/img/001.jpg"},
      {"encrypted_text.7z", ArchiveKind::kSevenZip, is_page_name, &image_and_text, ""},
      {"encrypted_text.7z", ArchiveKind::kSevenZip, is_text_name, nullptr, "book/notes.txt"},
  };
  for (const auto& c : cases) {
    const auto path = archive_fixture(c.archive);
    auto names = list_archive_entries(path, c.kind, c.refuse);
    if (c.names != nullptr) {
      ASSERT_TRUE(names.ok()) << c.archive << ": " << names.error();
      EXPECT_EQ(names.value(), *c.names) << c.archive;
      continue;
    }
    ASSERT_FALSE(names.ok()) << c.archive;
    // The message that reading the entry gives, under the listing's prefix.
    auto read = read_archive_entry(path, c.kind, c.encrypted_name);
    ASSERT_FALSE(read.ok()) << c.archive;
    if (c.kind == ArchiveKind::kRar) {
      EXPECT_EQ(read.error(), kRarPassword);
      EXPECT_EQ(names.error(), kRarPassword) << c.archive;
    } else {
      EXPECT_EQ(names.error(), "7zを読めません: " + read.error()) << c.archive;
      // The in-memory 7z lister must fail with the same text as the file listing, prefix included.
      const Bytes bytes = testing::file_bytes(path);
      auto from_memory = list_7z_entries_from_bytes(bytes, c.refuse);
      ASSERT_FALSE(from_memory.ok()) << c.archive;
      EXPECT_EQ(from_memory.error(), names.error());
    }
  }
}

struct ReadCase {
  const char* label;
  std::string path;
  ArchiveKind kind;
  std::string name;
  const char* error;  // null: the read succeeds and yields the original of `original`
  const char* original;
};

class ReadArchiveEntry : public ::testing::TestWithParam<ReadCase> {};

// Zip and folder reads report a missing file with the system's text and no prefix. Rar and 7z give
// the same text for an absent entry, and a directory named as a folder page fails as a directory.
TEST_P(ReadArchiveEntry, ReadsByKindAndPassesTheLowerTextOnAlone) {
  const ReadCase& c = GetParam();
  auto bytes = read_archive_entry(c.path, c.kind, c.name);
  if (c.error == nullptr) {
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes.value(), source_bytes(c.original));
  } else {
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), c.error);
  }
}

// The folder of originals; folder-kind rows name files under it by full path.
const std::string kSource = (archive_fixture("src") / "book").string();

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadArchiveEntry,
    ::testing::Values(
        ReadCase{"Zip", archive_fixture("book.cbz"), ArchiveKind::kZip, "book/本文.jpg", nullptr,
                 "book/本文.jpg"},
        ReadCase{"Rar", archive_fixture("solid.cbr"), ArchiveKind::kRar, "book/img/010.jpg",
                 nullptr, "book/img/010.jpg"},
        ReadCase{"SevenZip", archive_fixture("multiblock.7z"), ArchiveKind::kSevenZip,
                 "book/notes.txt", nullptr, "book/notes.txt"},
        // A folder page's name is its full path; the book path plays no part.
        ReadCase{"Folder", "/nonexistent", ArchiveKind::kFolder, kSource + "/img/002.png", nullptr,
                 "book/img/002.png"},
        ReadCase{"FolderEmptyFile", "", ArchiveKind::kFolder, kSource + "/empty.txt", nullptr,
                 "book/empty.txt"},
        // A Zip book's errors carry no prefix when an entry is read.
        ReadCase{"ZipMissingFile", archive_fixture("absent.cbz"), ArchiveKind::kZip, "x",
                 "No such file or directory (os error 2)", nullptr},
        ReadCase{"ZipNotAnArchive", archive_fixture("not_an_archive.7z"), ArchiveKind::kZip, "x",
                 "invalid Zip archive: Could not find central directory end", nullptr},
        ReadCase{"ZipAbsentEntry", archive_fixture("book.cbz"), ArchiveKind::kZip, "x",
                 "specified file not found in archive", nullptr},
        ReadCase{"RarMissingFile", archive_fixture("absent.cbr"), ArchiveKind::kRar, "x",
                 "Could not open archive", nullptr},
        ReadCase{"RarAbsentEntry", archive_fixture("solid.cbr"), ArchiveKind::kRar, "x",
                 "エントリが見つかりません", nullptr},
        ReadCase{"SevenZipMissingFile", archive_fixture("absent.7z"), ArchiveKind::kSevenZip, "x",
                 "No such file or directory (os error 2)", nullptr},
        ReadCase{"SevenZipAbsentEntry", archive_fixture("solid.cb7"), ArchiveKind::kSevenZip, "x",
                 "エントリが見つかりません", nullptr},
        ReadCase{"FolderMissingFile", kSource, ArchiveKind::kFolder, kSource + "/absent.jpg",
                 "No such file or directory (os error 2)", nullptr},
        ReadCase{"FolderDirectory", kSource, ArchiveKind::kFolder, kSource + "/img",
                 "Is a directory (os error 21)", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// A FIFO under a book's name would hold the open until a writer came, and a
// folder page linked to /proc/self/pagemap would be read for hundreds of
// gigabytes: both are refused at once, listed or read.
TEST(NotARegularFile, IsRefusedAtOnceByEveryReader) {
  // Each reader checks the file type before opening. A named pipe under a book's name is refused
  // by both calls, and the listing adds its kind-specific prefix to the refusal.
  constexpr char kRefused[] = "通常のファイルではありません";
  // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable; the test stops if no
  // folder is made.
  std::string made = (std::filesystem::temp_directory_path() / "fifo-books-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::filesystem::path folder = made;
  struct Case {
    const char* name;
    ArchiveKind kind;
    std::string listed;
  };
  for (const Case& c : {Case{"book.cbz", ArchiveKind::kZip, "ファイルを開けません: "},
                        Case{"book.cbr", ArchiveKind::kRar, "Rarを読めません: "},
                        Case{"book.cb7", ArchiveKind::kSevenZip, "7zを読めません: "}}) {
    const std::filesystem::path fifo = folder / c.name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(list_archive_entries(fifo, c.kind).error(), c.listed + kRefused) << c.name;
    EXPECT_EQ(read_archive_entry(fifo, c.kind, "01.jpg").error(), kRefused) << c.name;
  }
  // A folder page that is a symlink to a special file is refused the same way.
  std::filesystem::create_symlink("/proc/self/pagemap", folder / "02.jpg");
  EXPECT_EQ(read_archive_entry(folder, ArchiveKind::kFolder, (folder / "02.jpg").string()).error(),
            kRefused);
  std::filesystem::remove_all(folder);
}

// Calls share nothing: several threads reading the same Rar and 7z files at
// once each get their own entry's bytes.
TEST(ReadArchiveEntryConcurrently, ThreadsReadTheSameBooksAtOnce) {
  struct Book {
    std::filesystem::path path;
    ArchiveKind kind;
  };
  const std::vector<Book> books = {{archive_fixture("solid.cbr"), ArchiveKind::kRar},
                                   {archive_fixture("solid.cb7"), ArchiveKind::kSevenZip}};
  const std::vector<std::string> names = {"book/img/001.jpg", "book/img/010.jpg", "book/本文.jpg",
                                          "book/notes.txt"};
  std::vector<Bytes> originals;
  originals.reserve(names.size());
  for (const std::string& name : names) {
    originals.push_back(source_bytes(name));
  }
  std::atomic<int> mismatches{0};
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // Thread t starts at name t mod 4 and uses book t mod 2, so threads read different entries of
    // the same two archives at once. For example, thread 3 reads the 7z file in the order 3, 0, 1,
    // 2.
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t pick = (i + static_cast<std::size_t>(t)) % names.size();
        const Book& book = books[static_cast<std::size_t>(t) % books.size()];
        auto bytes = read_archive_entry(book.path, book.kind, names[pick]);
        // A failed read and wrong bytes both count. The atomic counter lets threads add without a
        // race, and it is read once after every join.
        if (!bytes.ok() || bytes.value() != originals[pick]) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
}

// An entry that would unpack past the entry limit fails with the readers'
// out-of-memory text, from a file and from memory, and hands its share of the
// decode budget back; the entry before it still reads.
TEST(EntrySizeLimit, RarAnd7zEntriesPastTheLimitSayNotEnoughMemory) {
  struct Case {
    const char* archive;
    ArchiveKind kind;
    const char* small_entry;
  };
  for (const Case& c : {Case{"over_limit.rar", ArchiveKind::kRar, "small.txt"},
                        Case{"over_limit.7z", ArchiveKind::kSevenZip, "aligned/a.bin"}}) {
    const auto path = archive_fixture(c.archive);
    // big.bin would unpack past the entry limit and fails with the readers' out-of-memory text.
    auto big = read_archive_entry(path, c.kind, "big.bin");
    ASSERT_FALSE(big.ok()) << c.archive;
    EXPECT_EQ(big.error(), "Not enough memory") << c.archive;
    // The smaller entry in the same archive still reads after the failure.
    EXPECT_TRUE(read_archive_entry(path, c.kind, c.small_entry).ok()) << c.archive;
    // in_use back at 0 shows that both the failed read and the successful one returned their share
    // of the shared budget.
    EXPECT_EQ(entry_decode_budget().in_use(), 0U) << c.archive;
  }
  // The in-memory 7z reader applies the same limit with the same message.
  auto inner =
      read_7z_entry_from_bytes(testing::file_bytes(archive_fixture("over_limit.7z")), "big.bin");
  ASSERT_FALSE(inner.ok());
  EXPECT_EQ(inner.error(), "Not enough memory");
}

}  // namespace
}  // namespace kv
