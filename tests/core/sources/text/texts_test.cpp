#include "core/sources/text/texts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sources/whole_file.h"
#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

using namespace std::string_literals;

const std::string kNotFound = "No such file or directory (os error 2)";

TEST(TextNames, ArchiveEntriesKeepTextsInNaturalOrder) {
  EXPECT_EQ(
      archive_text_names({"story.txt", "p1.jpg", "docs/Readme.md", "inner.zip", "a10.txt", "a9.TXT",
                          "notes.markdown", "A9.txt"}),
      (std::vector<std::string>{"a9.TXT", "A9.txt", "a10.txt", "docs/Readme.md", "story.txt"}));
  std::vector<std::string> names = {"b.md", "x.jpg", "a.txt"};
  keep_text_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"b.md", "a.txt"}));  // order kept
}

class FolderTexts : public ::testing::Test {
 protected:
  testing::TempTree tree;
};

TEST_F(FolderTexts, FilesDirectlyInTheFolder) {
  tree.dir("book/notes.txt");
  tree.dir("book/deeper");
  tree.file("book/deeper/x.txt");
  tree.file("book/a10.TXT");
  tree.file("book/a9.txt");
  tree.file("book/b.md");
  tree.file("book/c.jpg");
  tree.file("book/\xFF.txt");  // a name that is not valid Unicode is skipped
  tree.link("book/link.md", "b.md");
  tree.link("book/dangling.txt", "nowhere.txt");
  Result<std::vector<std::string>> names = list_folder_texts(tree.path("book"));
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(*names, (std::vector<std::string>{"a9.txt", "a10.TXT", "b.md", "link.md"}));
  EXPECT_EQ(list_folder_texts(tree.path("missing")).error(), kNotFound);
}

TEST_F(FolderTexts, ReadAFolderText) {
  tree.dir("book");
  tree.file("book/a.txt",
            "\xEF\xBB\xBF"
            "read me");
  tree.file("secret.txt", "outside");
  EXPECT_EQ(*read_folder_text(tree.path("book"), "a.txt"), "read me");
  EXPECT_EQ(read_folder_text(tree.path("book"), "b.txt").error(), kNotFound);
  // Only names directly in the folder are its texts.
  for (const std::string& name :
       {"../secret.txt"s, ""s, "."s, ".."s, "/etc/hostname"s, "a.txt\0"s, "..\0"s}) {
    EXPECT_EQ(read_folder_text(tree.path("book"), name).error(), kNotFound) << name;
  }
}

TEST_F(FolderTexts, TextAndBytesOfAFile) {
  const std::string raw = "%PDF-1.7\n\0\xFF\xFE binary"s;
  tree.file("doc.pdf", raw);
  tree.file("empty.txt");
  tree.file("note.txt",
            "\xEF\xBB\xBF"
            "a\xFF"
            "b");
  tree.dir("folder");
  Result<Bytes> bytes = read_file_bytes_task(tree.path("doc.pdf"));
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), raw);
  EXPECT_EQ(*read_text_file_task(tree.path("empty.txt")), "");
  EXPECT_EQ(*read_text_file_task(tree.path("note.txt")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(read_file_bytes_task(tree.path("empty.txt"))->empty());
  for (const std::string& path : {tree.path("missing.txt"), ""s}) {
    EXPECT_EQ(read_text_file_task(path).error(), "ファイルを読めません: " + kNotFound) << path;
    EXPECT_EQ(read_file_bytes_task(path).error(), "ファイルを読めません: " + kNotFound) << path;
  }
  EXPECT_EQ(read_file_bytes_task(tree.path("folder")).error(),
            "ファイルを読めません: Is a directory (os error 21)");
}

TEST(FileBytes, FilesThatReportNoSizeAreReadToTheirEnd) {
  Result<Bytes> status = read_file_bytes_task("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_NE(std::string(status->begin(), status->end()).find("Name:"), std::string::npos);
}

// A FIFO would hold the read until a writer came, /dev/zero never ends and
// /proc/self/pagemap says 0 bytes but holds hundreds of gigabytes: each is
// refused before anything much is read, links followed.
TEST_F(FolderTexts, WhatIsNotARegularFileIsRefusedAtOnce) {
  const std::string refused = "ファイルを読めません: 通常のファイルではありません";
  tree.dir("book");
  ASSERT_EQ(::mkfifo(tree.path("book/fifo.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(tree.path("fifo.pdf").c_str(), 0600), 0);
  tree.link("book/zero.txt", "/dev/zero");
  tree.link("book/pagemap.txt", "/proc/self/pagemap");
  for (const std::string& path : {tree.path("book/fifo.txt"), tree.path("fifo.pdf"), "/dev/zero"s,
                                  "/proc/self/pagemap"s, tree.path("book/pagemap.txt")}) {
    EXPECT_EQ(read_text_file_task(path).error(), refused) << path;
    EXPECT_EQ(read_file_bytes_task(path).error(), refused) << path;
  }
  for (const std::string& name : {"fifo.txt"s, "zero.txt"s, "pagemap.txt"s}) {
    EXPECT_EQ(read_folder_text(tree.path("book"), name).error(), "通常のファイルではありません")
        << name;
  }
}

// Sparse files: nothing of them is read when they are refused.
TEST_F(FolderTexts, SizeLimitsOfWholeFilesAndOfTexts) {
  tree.dir("book");
  const auto sized = [&](const std::string& name, std::uintmax_t size) {
    tree.file(name);
    std::filesystem::resize_file(tree.path(name), size);
    return tree.path(name);
  };
  EXPECT_EQ(read_file_bytes_task(sized("huge.pdf", kMaxWholeFileBytes + 1)).error(),
            "ファイルを読めません: Cannot allocate memory (os error 12)");
  EXPECT_EQ(read_text_file_task(sized("huge.txt", kMaxWholeFileBytes + 1)).error(),
            "ファイルを読めません: "s + kTextTooLarge);
  EXPECT_EQ(read_text_file_task(sized("long.txt", kMaxTextBytes + 1)).error(),
            "ファイルを読めません: "s + kTextTooLarge);
  sized("book/long.md", kMaxTextBytes + 1);
  EXPECT_EQ(read_folder_text(tree.path("book"), "long.md").error(), kTextTooLarge);
  // At the limit a text is read, NUL bytes and all.
  Result<std::string> text = read_text_file_task(sized("full.txt", kMaxTextBytes));
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, std::string(kMaxTextBytes, '\0'));
  Bytes oversized(kMaxTextBytes + 1, 'a');
  EXPECT_EQ(decode_text_within_limit(oversized).error(), kTextTooLarge);
  oversized.pop_back();
  EXPECT_TRUE(decode_text_within_limit(oversized).ok());
}

}  // namespace
}  // namespace kv
