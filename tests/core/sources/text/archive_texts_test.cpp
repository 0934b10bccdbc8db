#include "core/sources/text/archive_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sources/book/open_book.h"
#include "tests/core/sources/book/book_test_support.h"
#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

using testing::book_fixture;

const std::string kNotFound = "No such file or directory (os error 2)";

struct ArchiveTextsCase {
  const char* book;
  std::vector<std::string> names;
  std::string missing_error;
};

class ArchiveTexts : public ::testing::TestWithParam<ArchiveTextsCase> {};

TEST_P(ArchiveTexts, ListsAndReadsTheOuterArchiveTexts) {
  const ArchiveTextsCase& c = GetParam();
  ASSERT_TRUE(open_archive_task(book_fixture(c.book), true));
  Result<std::vector<std::string>> names = list_archive_texts_task();
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(*names, c.names);
  for (const std::string& name : c.names) {
    Result<std::string> text = read_archive_text_task(name);
    ASSERT_TRUE(text.ok()) << name << ": " << text.error();
    EXPECT_EQ(*text, "page:texts:" + name);
  }
  for (const char* missing : {"gone.txt", "inner.zip/x.txt"}) {
    EXPECT_EQ(read_archive_text_task(missing).error(), c.missing_error) << missing;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Books, ArchiveTexts,
    ::testing::Values(
        // Texts inside the inner archive are not offered.
        ArchiveTextsCase{
            "texts.cbz", {"docs/Readme.md", "story.txt"}, "specified file not found in archive"},
        ArchiveTextsCase{"texts.cbr", {"story.txt"}, "エントリが見つかりません"},
        ArchiveTextsCase{"texts.cb7", {"story.txt"}, "エントリが見つかりません"}));

TEST(ArchiveTexts, ListingErrorsArePassedOn) {
  testing::TempTree tree;
  const std::string book = tree.path("book.cbz");
  std::filesystem::copy_file(book_fixture("texts.cbz"), book);
  ASSERT_TRUE(open_archive_task(book, true));
  tree.file("book.cbz", "no longer a zip");
  Result<std::vector<std::string>> names = list_archive_texts_task();
  ASSERT_FALSE(names.ok());
  EXPECT_EQ(names.error().rfind("Zipを読めません: ", 0), 0U) << names.error();
}

TEST(FolderBookTexts, TextFilesDirectlyInTheFolder) {
  testing::TempTree tree;
  tree.dir("book/notes.txt");
  tree.dir("book/deeper");
  tree.file("book/deeper/x.txt");
  tree.file("book/1.jpg");
  tree.file("book/a.TXT",
            "\xEF\xBB\xBF"
            "あ");
  tree.file("book/b.md", "b");
  tree.file("secret.txt", "outside");
  ASSERT_TRUE(open_folder_task(tree.path("book"), false, true));

  Result<std::vector<std::string>> names = list_archive_texts_task();
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(*names, (std::vector<std::string>{"a.TXT", "b.md"}));
  EXPECT_EQ(*read_archive_text_task("a.TXT"), "あ");
  // Missing files and names outside the folder fail with the bare error text.
  for (const char* name : {"gone.txt", "deeper/x.txt", "../secret.txt"}) {
    EXPECT_EQ(read_archive_text_task(name).error(), kNotFound) << name;
  }

  std::filesystem::remove_all(tree.path("book"));
  EXPECT_EQ(list_archive_texts_task().error(), kNotFound);
}

}  // namespace
}  // namespace kv
