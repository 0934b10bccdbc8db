#include "core/sources/archives/sevenz_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

using ::kv::testing::archive_fixture;
using ::kv::testing::file_bytes;
using ::kv::testing::reference_names;
using ::kv::testing::source_bytes;

constexpr char kPrefix[] = "7zを読めません: ";

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.starts_with(prefix);
}

// Each archive layout is read from a file and from memory, entry by entry.
class SevenZipArchives : public ::testing::TestWithParam<const char*> {
 protected:
  std::filesystem::path path() const { return archive_fixture(GetParam()); }
};

TEST_P(SevenZipArchives, ListsFilesInArchiveOrderFromFileAndMemory) {
  const auto expected = reference_names(GetParam());
  ASSERT_EQ(expected.size(), 6U);  // directories left out, the empty file kept

  auto from_file = list_7z_entries(path());
  ASSERT_TRUE(from_file.ok()) << from_file.error();
  EXPECT_EQ(from_file.value(), expected);

  const Bytes archive = file_bytes(path());
  auto from_memory = list_7z_entries_from_bytes(archive);
  ASSERT_TRUE(from_memory.ok()) << from_memory.error();
  EXPECT_EQ(from_memory.value(), expected);
}

// Reading each entry alone makes the walk decode and discard everything
// before it in its block; the last entries check that this lands exactly.
TEST_P(SevenZipArchives, EveryEntryMatchesItsOriginalFromFileAndMemory) {
  const Bytes archive = file_bytes(path());
  for (const std::string& name : reference_names(GetParam())) {
    const Bytes original = source_bytes(name);
    auto from_file = read_7z_entry(path(), name);
    ASSERT_TRUE(from_file.ok()) << name << ": " << from_file.error();
    EXPECT_EQ(from_file.value(), original) << name;

    auto from_memory = read_7z_entry_from_bytes(archive, name);
    ASSERT_TRUE(from_memory.ok()) << name << ": " << from_memory.error();
    EXPECT_EQ(from_memory.value(), original) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SevenZipArchives,
                         ::testing::Values("solid.cb7", "plain.7z", "multiblock.7z", "bcj.7z"));

// Non-ASCII names come out on any thread, and the process locale (GTK's) is
// left as it was.
TEST(SevenZipNames, NonAsciiNamesOnAFreshThreadLeaveTheProcessLocaleAlone) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  Result<std::vector<std::string>> names = Err("not run");
  std::thread([&] { names = list_7z_entries(archive_fixture("solid.cb7")); }).join();
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(names.value(), reference_names("solid.cb7"));
  EXPECT_NE(std::find(names.value().begin(), names.value().end(), "book/\u672c\u6587.jpg"),
            names.value().end());
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

// Skipped bytes that end on a 64 KiB boundary inside a solid block (b.bin and
// d.bin) must not make the entry after them unreadable.
TEST(SevenZipEntries, EntriesAfterBlockAlignedSkipsRead) {
  const auto path = archive_fixture("aligned.7z");
  const Bytes archive = file_bytes(path);
  const auto names = reference_names("aligned.7z");
  ASSERT_EQ(names.size(), 4U);
  for (const std::string& name : names) {
    auto from_file = read_7z_entry(path, name);
    ASSERT_TRUE(from_file.ok()) << name << ": " << from_file.error();
    EXPECT_EQ(from_file.value(), source_bytes(name)) << name;
    auto from_memory = read_7z_entry_from_bytes(archive, name);
    ASSERT_TRUE(from_memory.ok()) << name << ": " << from_memory.error();
    EXPECT_EQ(from_memory.value(), source_bytes(name)) << name;
  }
}

TEST(SevenZipEntries, DirectoriesAndInexactNamesAreNotFound) {
  for (const char* name : {"book/img", "book/img/sub", "BOOK/NOTES.TXT", "book/notes", ""}) {
    auto bytes = read_7z_entry(archive_fixture("solid.cb7"), name);
    ASSERT_FALSE(bytes.ok()) << name;
    EXPECT_EQ(bytes.error(), "エントリが見つかりません") << name;
  }
}

TEST(SevenZipEntries, EmptyFileReadsAsNoBytes) {
  auto bytes = read_7z_entry(archive_fixture("solid.cb7"), "book/empty.txt");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_TRUE(bytes.value().empty());
}

// Listing carries the prefix for every failure; reading a book file gives the
// description alone; reading from memory prefixes only what fails to open.
struct FailureCase {
  const char* label;
  const char* archive;
  const char* name;
  bool fails_to_open;
  const char* description;  // null where the library's wording is not pinned down
};

class SevenZipFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SevenZipFailures, MessagesCarryThePrefixWhereTheirFormSaysSo) {
  const FailureCase& c = GetParam();
  const auto path = archive_fixture(c.archive);

  auto from_file = read_7z_entry(path, c.name);
  ASSERT_FALSE(from_file.ok());
  const std::string& description = from_file.error();
  EXPECT_FALSE(description.empty());
  EXPECT_FALSE(starts_with(description, kPrefix)) << description;
  if (c.description != nullptr) {
    EXPECT_EQ(description, c.description);
  }

  auto listing = list_7z_entries(path);
  if (c.fails_to_open) {
    ASSERT_FALSE(listing.ok());
    EXPECT_EQ(listing.error(), kPrefix + description);
  } else {
    EXPECT_TRUE(listing.ok()) << listing.error();
  }

  if (!std::filesystem::is_regular_file(path)) {
    return;
  }
  const Bytes archive = file_bytes(path);
  auto from_memory = read_7z_entry_from_bytes(archive, c.name);
  ASSERT_FALSE(from_memory.ok());
  EXPECT_EQ(from_memory.error(), c.fails_to_open ? kPrefix + description : description);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SevenZipFailures,
    ::testing::Values(
        FailureCase{"MissingFile", "absent.7z", "x", true,
                    "No such file or directory (os error 2)"},
        FailureCase{"Folder", "src", "x", true, "Is a directory (os error 21)"},
        FailureCase{"NotAnArchive", "not_an_archive.7z", "x", true, nullptr},
        FailureCase{"Truncated", "truncated.7z", "book/notes.txt", true, nullptr},
        FailureCase{"EncryptedHeaders", "encrypted_headers.7z", "book/img/001.jpg", true, nullptr},
        // Headers readable, data encrypted: listing works, reading fails.
        FailureCase{"EncryptedData", "encrypted.7z", "book/img/001.jpg", false, nullptr},
        FailureCase{"DamagedBlock", "damaged.7z", "book/img/010.jpg", false, nullptr},
        FailureCase{"AbsentEntry", "plain.7z", "book/img/999.jpg", false,
                    "エントリが見つかりません"}),
    [](const auto& info) { return std::string(info.param.label); });

// Damage confined to one block: the other blocks of a non-solid archive still
// read correctly.
TEST(SevenZipDamage, OtherBlocksStillRead) {
  int failures = 0;
  for (const std::string& name : reference_names("plain.7z")) {
    auto bytes = read_7z_entry(archive_fixture("damaged.7z"), name);
    if (bytes.ok()) {
      EXPECT_EQ(bytes.value(), source_bytes(name)) << name;
    } else {
      ++failures;
    }
  }
  EXPECT_EQ(failures, 1);
}

// Data that starts like another compressed stream is just not a 7z archive:
// it is never handed to a decompressor, let alone to an outside program.
TEST(SevenZipMemory, OtherStreamFormatsAreNotUnwrapped) {
  const std::string text = "this is plain text, not an archive";
  auto plain = list_7z_entries_from_bytes(Bytes(text.begin(), text.end()));
  ASSERT_FALSE(plain.ok());
  for (const std::string& magic : {std::string("\x1F\x8B\x08\0", 4), std::string("LRZI\0\x06", 6),
                                   std::string("GRZipII\0\x02\x04:)", 12)}) {
    Bytes input(magic.begin(), magic.end());
    input.insert(input.end(), text.begin(), text.end());
    auto listing = list_7z_entries_from_bytes(input);
    ASSERT_FALSE(listing.ok());
    EXPECT_EQ(listing.error(), plain.error());
  }
}

TEST(SevenZipMemory, EmptyAndTinyInputsFailToOpen) {
  const std::vector<Bytes> inputs = {{}, {'7', 'z'}, {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}};
  for (const Bytes& input : inputs) {
    auto listing = list_7z_entries_from_bytes(input);
    ASSERT_FALSE(listing.ok());
    EXPECT_TRUE(starts_with(listing.error(), kPrefix)) << listing.error();
    auto bytes = read_7z_entry_from_bytes(input, "x");
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(starts_with(bytes.error(), kPrefix)) << bytes.error();
  }
}

}  // namespace
}  // namespace kv
