#include "core/sources/archives/rar_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

using ::kv::testing::archive_fixture;
using ::kv::testing::reference_names;
using ::kv::testing::source_bytes;

// How the library reports the RAR4 name stored as the raw bytes
// "pages/\x96\x7b.jpg": a U+FFFE mark, then each byte that is not UTF-8 as a
// private-use character.
const std::string kCodePageName = "pages/\uFFFE\uE096{.jpg";

struct ListCase {
  const char* archive;
  std::vector<std::string> names;
};

class RarListing : public ::testing::TestWithParam<ListCase> {};

TEST_P(RarListing, ListsFilesInHeaderOrderWithoutDirectories) {
  auto names = list_rar_entries(archive_fixture(GetParam().archive));
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(names.value(), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Archives, RarListing,
                         ::testing::Values(ListCase{"solid.cbr", reference_names("solid.cbr")},
                                           ListCase{"plain.rar", reference_names("plain.rar")},
                                           ListCase{"dup.rar", {"dup.jpg", "dup.jpg"}},
                                           // Only the data is encrypted; the headers can be read.
                                           ListCase{"encrypted.rar", {"book/img/001.jpg"}},
                                           ListCase{"volumes.part1.rar", {"vol/big.bin"}},
                                           ListCase{"rar4_stored.rar",
                                                    {"pages/001.jpg", "pages/本文.jpg",
                                                     "pages/001.jpg", kCodePageName}}));

TEST(RarReferenceLists, HoldEveryBookFile) {
  // Guards the table above against an empty reference list.
  EXPECT_THAT(
      reference_names("solid.cbr"),
      ::testing::UnorderedElementsAre("book/img/001.jpg", "book/img/002.png", "book/img/010.jpg",
                                      "book/empty.txt", "book/本文.jpg", "book/notes.txt"));
}

class RarReading : public ::testing::TestWithParam<const char*> {};

// Every entry, read in turn, so solid streams are decoded through from the
// start each time and the last entry follows all the others.
TEST_P(RarReading, EveryEntryMatchesItsOriginal) {
  const auto names = reference_names(GetParam());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    auto bytes = read_rar_entry(archive_fixture(GetParam()), name);
    ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.error();
    EXPECT_EQ(bytes.value(), source_bytes(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, RarReading, ::testing::Values("solid.cbr", "plain.rar"));

struct ReadCase {
  const char* archive;
  const char* name;
  Bytes expected;
};

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

class RarEntryContent : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RarEntryContent, ReadsTheExpectedBytes) {
  auto bytes = read_rar_entry(archive_fixture(GetParam().archive), GetParam().name);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(bytes.value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RarEntryContent,
    ::testing::Values(
        // Of two entries with one name the first in header order is read.
        ReadCase{"dup.rar", "dup.jpg", text_bytes("first dup entry")},
        ReadCase{"rar4_stored.rar", "pages/001.jpg", source_bytes("book/img/001.jpg")},
        ReadCase{"rar4_stored.rar", "pages/本文.jpg", source_bytes("book/本文.jpg")},
        ReadCase{"solid.cbr", "book/empty.txt", {}},
        // The listed name of a non-UTF-8 entry reads that entry back.
        ReadCase{"rar4_stored.rar", kCodePageName.c_str(), text_bytes("code-page name")},
        // Spans three volumes: the library only notifies, the next part exists.
        ReadCase{"volumes.part1.rar", "vol/big.bin", source_bytes("vol/big.bin")}));

enum class Operation { kList, kRead };

struct ErrorCase {
  const char* label;
  const char* archive;
  Operation operation;
  const char* name;
  const char* message;
};

class RarErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RarErrors, ReportTheLibraryTextWithThePrefixOnlyForOpeningAList) {
  const ErrorCase& c = GetParam();
  const auto path = archive_fixture(c.archive);
  std::string message;
  if (c.operation == Operation::kList) {
    auto names = list_rar_entries(path);
    ASSERT_FALSE(names.ok());
    message = names.error();
  } else {
    auto bytes = read_rar_entry(path, c.name);
    ASSERT_FALSE(bytes.ok());
    message = bytes.error();
  }
  EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RarErrors,
    ::testing::Values(
        ErrorCase{"MissingFileList", "absent.rar", Operation::kList, "",
                  "Rarを読めません: Could not open archive"},
        ErrorCase{"MissingFileRead", "absent.rar", Operation::kRead, "x", "Could not open archive"},
        ErrorCase{"NotRarList", "not_an_archive.rar", Operation::kList, "",
                  "Rarを読めません: Not a RAR archive"},
        ErrorCase{"NotRarRead", "not_an_archive.rar", Operation::kRead, "x", "Not a RAR archive"},
        ErrorCase{"AbsentEntry", "solid.cbr", Operation::kRead, "book/img/999.jpg",
                  "エントリが見つかりません"},
        ErrorCase{"NameMatchIsExact", "solid.cbr", Operation::kRead, "BOOK/NOTES.TXT",
                  "エントリが見つかりません"},
        ErrorCase{"EncryptedData", "encrypted.rar", Operation::kRead, "book/img/001.jpg",
                  "Password for encrypted archive not specified"},
        ErrorCase{"EncryptedHeadersList", "encrypted_headers.rar", Operation::kList, "",
                  "Rarを読めません: Password for encrypted archive not specified"},
        ErrorCase{"EncryptedHeadersRead", "encrypted_headers.rar", Operation::kRead,
                  "book/img/001.jpg", "Password for encrypted archive not specified"},
        ErrorCase{"Rar4DamagedData", "rar4_damaged.rar", Operation::kRead, "pages/001.jpg",
                  "File CRC error"},
        // A damaged RAR5 header is found before the library reads it; a
        // RAR 1.5-4 one is met while reading headers: the read-phase text, alone.
        ErrorCase{"DamagedHeaderList", "header_damaged.rar", Operation::kList, "",
                  "Rarを読めません: Archive header damaged"},
        ErrorCase{"DamagedHeaderRead", "header_damaged.rar", Operation::kRead, "x",
                  "Archive header damaged"},
        ErrorCase{"Rar4DamagedHeaderList", "rar4_header_damaged.rar", Operation::kList, "",
                  "File header damaged"},
        ErrorCase{"MissingVolumeRead", "missing_volume/set.part1.rar", Operation::kRead,
                  "vol/big.bin", "Could not open next volume"},
        ErrorCase{"MissingVolumeList", "missing_volume/set.part1.rar", Operation::kList, "",
                  "Could not open next volume"},
        ErrorCase{"TruncatedRead", "truncated.rar", Operation::kRead, "book/img/010.jpg",
                  "File CRC error"},
        ErrorCase{"Rar4TruncatedRead", "rar4_truncated.rar", Operation::kRead, "pages/001.jpg",
                  "File CRC error"}),
    [](const auto& info) { return std::string(info.param.label); });

// Damage in the middle of the data: the entries it hits fail their check, the
// others still read correctly.
TEST(RarDamage, DamagedEntriesFailWithTheCrcTextAndOthersStillRead) {
  int failures = 0;
  for (const std::string& name : reference_names("plain.rar")) {
    auto bytes = read_rar_entry(archive_fixture("damaged.rar"), name);
    if (bytes.ok()) {
      EXPECT_EQ(bytes.value(), source_bytes(name)) << name;
    } else {
      EXPECT_EQ(bytes.error(), "File CRC error") << name;
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
}

// Paths are bytes: a non-ASCII name and one that is not UTF-8 both open.
class RarPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("rar_paths_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path copy_as(const std::string& file_name) {
    auto target = dir_ / file_name;
    std::filesystem::copy_file(archive_fixture("dup.rar"), target);
    return target;
  }

  std::filesystem::path dir_;
};

TEST_F(RarPaths, OpensUtf8AndNonUtf8Paths) {
  for (const std::string file_name : {"本 棚.cbr", "raw\xff\xfe.cbr"}) {
    const auto path = copy_as(file_name);
    auto names = list_rar_entries(path);
    ASSERT_TRUE(names.ok()) << names.error();
    EXPECT_EQ(names.value().size(), 2U);
    auto bytes = read_rar_entry(path, "dup.jpg");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes.value(), text_bytes("first dup entry"));
  }
}

}  // namespace
}  // namespace kv
