#include "core/sources/archives/rar_block_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/sources/archives/rar_reader.h"
#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

using ::kv::testing::archive_fixture;

struct AloneCase {
  const char* archive;
  // Names a direct read cannot serve; every other name it must.
  std::set<std::string> left_out;
};

class RarEntryAlone : public ::testing::TestWithParam<AloneCase> {};

// Every entry read from its own block gives what the walk from the start
// gives, the first of two equal names included.
TEST_P(RarEntryAlone, GivesWhatTheWalkGives) {
  const auto path = archive_fixture(GetParam().archive);
  const auto index = RarBlockIndex::build(path);
  ASSERT_TRUE(index.has_value());
  auto names = list_rar_entries(path);
  ASSERT_TRUE(names.ok()) << names.error();
  ASSERT_FALSE(names->empty());
  for (const std::string& name : *names) {
    auto alone = read_rar_entry_alone(path, *index, name);
    if (GetParam().left_out.count(name) != 0) {
      EXPECT_FALSE(alone.ok()) << name;
      continue;
    }
    ASSERT_TRUE(alone.ok()) << name << ": " << alone.error();
    auto walked = read_rar_entry(path, name);
    ASSERT_TRUE(walked.ok()) << name << ": " << walked.error();
    EXPECT_EQ(*alone, *walked) << name;
  }
}

// The library spells the code-page name its own way; this pass leaves it out.
INSTANTIATE_TEST_SUITE_P(Archives, RarEntryAlone,
                         ::testing::Values(AloneCase{"plain.rar", {}}, AloneCase{"dup.rar", {}},
                                           AloneCase{"rar4_stored.rar",
                                                     {"pages/\uFFFE\uE096{.jpg"}},
                                           AloneCase{"encrypted.rar", {"book/img/001.jpg"}},
                                           AloneCase{"encrypted_text.rar", {"book/notes.txt"}}));

TEST(RarEntryAlone, RanksFollowTheFileHeadersDirectoriesIncluded) {
  const auto index = RarBlockIndex::build(archive_fixture("rar4_stored.rar"));
  ASSERT_TRUE(index.has_value());
  // "pages" (a directory) is the first file header, the first "pages/001.jpg"
  // the second, and the second one of that name is never served.
  const auto first = index->find("pages/001.jpg");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->rank, 1u);
  EXPECT_EQ(index->find("pages/本文.jpg")->rank, 2u);
  EXPECT_FALSE(index->find("pages").has_value());
  EXPECT_EQ(index->size(), 2u);
}

// Archives whose entries cannot stand alone, or that cannot be indexed.
TEST(RarEntryAlone, SolidVolumeEncryptedHeadersAndForeignFilesHaveNoIndex) {
  for (const char* archive : {"solid.cbr", "volumes.part1.rar", "encrypted_headers.rar",
                              "not_an_archive.rar", "no_such_file.rar"}) {
    EXPECT_FALSE(RarBlockIndex::build(archive_fixture(archive)).has_value()) << archive;
  }
}

// An index that is not the file's (the file was replaced) reads nothing wrong.
TEST(RarEntryAlone, AnotherArchivesIndexFailsInsteadOfGivingOtherBytes) {
  const auto index = RarBlockIndex::build(archive_fixture("plain.rar"));
  ASSERT_TRUE(index.has_value());
  auto names = list_rar_entries(archive_fixture("plain.rar"));
  ASSERT_TRUE(names.ok());
  for (const std::string& name : *names) {
    EXPECT_FALSE(read_rar_entry_alone(archive_fixture("dup.rar"), *index, name).ok()) << name;
  }
}

// Cut anywhere, the headers give an index of whole blocks only (or none),
// never a crash or a block past the end.
TEST(RarEntryAlone, TruncatedHeadersIndexOnlyWholeBlocks) {
  for (const char* archive : {"plain.rar", "rar4_stored.rar"}) {
    const Bytes bytes = ::kv::testing::file_bytes(archive_fixture(archive));
    const std::string all(bytes.begin(), bytes.end());
    auto names = list_rar_entries(archive_fixture(archive));
    ASSERT_TRUE(names.ok());
    for (std::size_t cut = 0; cut < all.size(); cut += 7) {
      const auto index = RarBlockIndex::parse(std::string_view(all).substr(0, cut));
      if (!index) continue;
      for (const std::string& name : *names) {
        if (auto span = index->find(name)) EXPECT_LE(span->end, cut) << archive << " " << name;
      }
    }
  }
}

}  // namespace
}  // namespace kv
