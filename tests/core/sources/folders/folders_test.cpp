#include "core/sources/folders/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

const std::string kNotFound = "No such file or directory (os error 2)";
const std::string kNotAFolder = "Not a directory (os error 20)";
const std::string kNoParent = "親フォルダが見つかりません";

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

struct ParentCase {
  std::string path;
  std::optional<std::string> parent;
};

TEST(GetParentDir, ByTextAlone) {
  const ParentCase cases[] = {
      {"/", std::nullopt},
      {"//", std::nullopt},
      {"", std::nullopt},
      {"a", std::nullopt},  // the parent is empty
      {"a/", std::nullopt},
      {"a.zip", std::nullopt},
      {"/a", "/"},
      {"/a/", "/"},
      {"//a", "/"},
      {"a/b", "a"},
      {"a/b//c", "a/b"},
      {"a/b//c//", "a/b"},
      {"/books/a.zip", "/books"},
      {"/books/", "/"},
      {"/no/such/place/x.cbz", "/no/such/place"},
      {"x/\xFF/y", "x/\xEF\xBF\xBD"},  // path text
  };
  for (const ParentCase& c : cases) EXPECT_EQ(get_parent_dir(c.path), c.parent) << c.path;
}

class FoldersTest : public ::testing::Test {
 protected:
  testing::TempTree tree;
};

TEST_F(FoldersTest, FolderOfPath) {
  tree.dir("books");
  tree.file("books/p.jpg");
  tree.link("books/to_books", tree.path("books"));
  const struct Case {
    std::string path;
    std::string folder;
  } cases[] = {
      {tree.path("books"), tree.path("books")},
      {tree.path("books") + "/", tree.path("books") + "/"},  // a folder comes back unchanged
      {tree.path("books/to_books"), tree.path("books/to_books")},
      {tree.path("books/p.jpg"), tree.path("books")},
      {tree.path("gone/p.jpg"), tree.path("gone")},  // the parent's existence is not tested
      {"p.jpg", ""},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    Result<std::filesystem::path> folder = folder_of_path(c.path);
    ASSERT_TRUE(folder.ok()) << c.path << ": " << folder.error();
    EXPECT_EQ(folder->native(), c.folder) << c.path;
  }
  Result<std::filesystem::path> none = folder_of_path("");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), kNoParent);
}

class ImageListing : public FoldersTest {
 protected:
  void SetUp() override {
    tree.dir("images/sub/deeper");
    tree.dir("images/locked");
    tree.file("images/p1.PNG");
    tree.file("images/p2.txt");
    tree.file("images/sub/p3.jpg");
    tree.file("images/sub/deeper/p4.gif");
    tree.file("images/locked/q.jpg");
    tree.link("images/link.jpg", "p1.PNG");
    tree.link("images/to_sub", "sub");
    tree.link("images/dangling.jpg", "nowhere.jpg");
    tree.dir("images/folder.jpg");
  }
};

TEST_F(ImageListing, FlatKeepsImageFilesOnly) {
  Result<std::vector<std::string>> images = list_folder_images(tree.path("images"), false);
  ASSERT_TRUE(images.ok()) << images.error();
  EXPECT_EQ(sorted(*images), sorted({tree.path("images/p1.PNG"), tree.path("images/link.jpg")}));
}

TEST_F(ImageListing, FlatFailsWithTheListingError) {
  for (const auto& [path, error] :
       std::vector<std::pair<std::string, std::string>>{{tree.path("missing"), kNotFound},
                                                        {tree.path("images/p1.PNG"), kNotAFolder},
                                                        {"", kNotFound}}) {
    Result<std::vector<std::string>> images = list_folder_images(path, false);
    ASSERT_FALSE(images.ok()) << path;
    EXPECT_EQ(images.error(), error) << path;
  }
}

TEST_F(ImageListing, RecursiveGoesDownButNotThroughLinks) {
  const std::vector<std::string> images = *list_folder_images(tree.path("images"), true);
  EXPECT_EQ(sorted(images),
            sorted({tree.path("images/p1.PNG"), tree.path("images/link.jpg"),
                    tree.path("images/sub/p3.jpg"), tree.path("images/sub/deeper/p4.gif"),
                    tree.path("images/locked/q.jpg")}));
  // A link given as the folder itself is followed.
  tree.link("to_images", tree.path("images"));
  EXPECT_EQ(list_folder_images(tree.path("to_images"), true)->size(), 5U);
}

// Depth first: every folder's images form one unbroken run, whatever order
// the file system lists the entries in.
TEST_F(ImageListing, RecursiveIsDepthFirst) {
  const std::vector<std::string> folders = {"t/a", "t/a/x", "t/a/x/y", "t/b", "t/b/z", "t/c"};
  for (const std::string& folder : folders) {
    tree.dir(folder);
    for (int i = 0; i < 4; ++i) tree.file(folder + "/" + std::to_string(i) + ".jpg");
  }
  const std::vector<std::string> images = *list_folder_images(tree.path("t"), true);
  ASSERT_EQ(images.size(), folders.size() * 4);
  for (const std::string& folder : folders) {
    const std::string prefix = tree.path(folder) + "/";
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (images[i].rfind(prefix, 0) == 0) at.push_back(i);
    }
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder << " is interleaved";
  }
}

TEST_F(ImageListing, RecursiveNeverFails) {
  EXPECT_TRUE(list_folder_images(tree.path("missing"), true)->empty());
  EXPECT_TRUE(list_folder_images("", true)->empty());
  tree.dir("empty");
  EXPECT_TRUE(list_folder_images(tree.path("empty"), true)->empty());
  // The walk starts at the root entry itself.
  EXPECT_EQ(*list_folder_images(tree.path("images/p1.PNG"), true),
            std::vector<std::string>{tree.path("images/p1.PNG")});
  EXPECT_TRUE(list_folder_images(tree.path("images/p2.txt"), true)->empty());
}

TEST_F(ImageListing, RecursiveSkipsUnreadableFolders) {
  chmod(tree.path("images/locked").c_str(), 0);
  const bool ran = testing::run_without_permission_override([&] {
    EXPECT_EQ(list_folder_images(tree.path("images"), true)->size(), 4U);
    EXPECT_TRUE(list_folder_images(tree.path("images/locked"), true)->empty());
    Result<std::vector<std::string>> flat = list_folder_images(tree.path("images/locked"), false);
    ASSERT_FALSE(flat.ok());
    EXPECT_EQ(flat.error(), "Permission denied (os error 13)");
  });
  if (!ran) GTEST_SKIP() << "cannot give up the permission override";
}

TEST_F(ImageListing, RecursiveWalksDeepTrees) {
  std::string deep = "deep";
  for (int level = 0; level < 200; ++level) deep += "/d";
  tree.dir(deep);
  tree.file(deep + "/bottom.webp");
  tree.file("deep/top.jpg");
  const std::vector<std::string> images = *list_folder_images(tree.path("deep"), true);
  EXPECT_EQ(sorted(images), sorted({tree.path(deep + "/bottom.webp"), tree.path("deep/top.jpg")}));
}

TEST_F(FoldersTest, HasSubfolders) {
  tree.dir("plain");
  tree.file("plain/p.jpg");
  tree.file("plain/x.zip");
  tree.dir("nested/inner");
  tree.file("nested/p.jpg");
  tree.dir("linked");
  tree.link("linked/to_plain", tree.path("plain"));
  tree.link("linked/dangling", tree.path("nowhere"));
  const struct Case {
    std::string path;
    bool expected;
  } cases[] = {
      {tree.path("plain"), false},
      {tree.path("plain/p.jpg"), false},  // an image answers for its folder
      {tree.path("nested"), true},
      {tree.path("nested/p.jpg"), true},
      {tree.path("linked"), true},
      {tree.path("nested/inner"), false},
  };
  for (const Case& c : cases) {
    Result<bool> answer = has_subfolders_task(c.path);
    ASSERT_TRUE(answer.ok()) << c.path << ": " << answer.error();
    EXPECT_EQ(*answer, c.expected) << c.path;
  }
  EXPECT_EQ(has_subfolders_task(tree.path("gone/p.jpg")).error(), kNotFound);
  EXPECT_EQ(has_subfolders_task("").error(), kNoParent);
}

TEST_F(FoldersTest, SiblingVolumes) {
  tree.dir("comics/c");
  for (const char* name :
       {"a.ZIP", "b.cbz", "d.txt", "e.cbr.bak", "f.pdf", "vol10.cb7", "vol9.rar"}) {
    tree.file(std::string("comics/") + name);
  }
  tree.link("comics/to_c", "c");
  tree.link("comics/gone.7z", "nowhere");  // counted by its name alone
  tree.link("comics/gone_dir", "nowhere");
  const std::vector<std::string> expected = {
      tree.path("comics/a.ZIP"),    tree.path("comics/b.cbz"), tree.path("comics/c"),
      tree.path("comics/gone.7z"),  tree.path("comics/to_c"),  tree.path("comics/vol9.rar"),
      tree.path("comics/vol10.cb7")};
  for (const std::string& anchor :
       {tree.path("comics/b.cbz"), tree.path("comics/f.pdf"), tree.path("comics/c/")}) {
    Result<std::vector<std::string>> volumes = list_volumes_task(anchor);
    ASSERT_TRUE(volumes.ok()) << anchor << ": " << volumes.error();
    EXPECT_EQ(*volumes, expected) << anchor;
  }
  EXPECT_EQ(list_volumes_task("/").error(), kNoParent);
  EXPECT_EQ(list_volumes_task("").error(), kNoParent);
  EXPECT_EQ(list_volumes_task("a.zip").error(), kNotFound);  // the empty parent cannot be listed
  EXPECT_EQ(list_volumes_task(tree.path("comics/d.txt/x.zip")).error(), kNotAFolder);
}

class TreeRows : public FoldersTest {};

TEST_F(TreeRows, FoldersFirstEachInNaturalOrder) {
  tree.dir("t/vol10");
  tree.dir("t/vol2");
  tree.dir("t/x.zip");
  tree.file("t/b.jpg", std::string(1234, 'b'));
  tree.file("t/a.zip", "zip");
  tree.file("t/Doc.PDF");
  tree.file("t/notes.md");
  tree.file("t/a.epub");
  tree.link("t/link_dir", "vol2");
  tree.link("t/link_file", "b.jpg");
  tree.link("t/dangling.jpg", "nowhere");
  tree.mtime("t/b.jpg", 1700000000, 999999999);
  tree.mtime("t/vol2", 1600000000, 0);

  Result<std::vector<TreeEntry>> rows = list_tree_dir_task(tree.path("t"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  std::vector<std::string> names;
  for (const TreeEntry& row : *rows) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"link_dir", "vol2", "vol10", "x.zip", "a.epub",
                                             "a.zip", "b.jpg", "dangling.jpg", "Doc.PDF",
                                             "link_file", "notes.md"}));
  const auto row = [&](std::string_view name) {
    return *std::find_if(rows->begin(), rows->end(),
                         [&](const TreeEntry& r) { return r.name == name; });
  };
  const struct Expected {
    std::string name;
    bool is_dir;
    std::string kind;
  } expected[] = {{"link_dir", true, "folder"}, {"vol2", true, "folder"},
                  {"x.zip", true, "folder"},    {"a.zip", false, "archive"},
                  {"b.jpg", false, "image"},    {"dangling.jpg", false, "image"},
                  {"Doc.PDF", false, "pdf"},    {"link_file", false, "other"},
                  {"notes.md", false, "text"},  {"a.epub", false, "other"}};
  for (const Expected& e : expected) {
    const TreeEntry r = row(e.name);
    EXPECT_EQ(r.path, tree.path("t/" + e.name));
    EXPECT_EQ(r.is_dir, e.is_dir) << e.name;
    EXPECT_EQ(r.kind, e.kind) << e.name;
    if (e.is_dir) EXPECT_EQ(r.size, 0U) << e.name;
  }
  EXPECT_EQ(row("b.jpg").size, 1234U);
  EXPECT_EQ(row("b.jpg").mtime, 1700000000U);
  EXPECT_EQ(row("vol2").mtime, 1600000000U);
  EXPECT_EQ(row("a.zip").size, 3U);
  // A link's own size: the length of its target.
  EXPECT_EQ(row("link_file").size, std::string("b.jpg").size());
}

TEST_F(TreeRows, TimesBefore1970AreZero) {
  tree.dir("t");
  const struct Case {
    long long seconds;
    long nanoseconds;
    std::uint64_t expected;
  } cases[] = {{-1, 500000000, 0}, {-86400LL * 365, 0, 0}, {0, 0, 0}, {1, 900000000, 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    tree.file("t/f" + std::to_string(i));
    tree.mtime("t/f" + std::to_string(i), cases[i].seconds, cases[i].nanoseconds);
  }
  const std::vector<TreeEntry> rows = *list_tree_dir_task(tree.path("t"));
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].mtime, cases[i].expected) << rows[i].name;
  }
}

TEST_F(TreeRows, EmptyMissingAndNotAFolder) {
  tree.dir("empty");
  tree.file("f.txt");
  Result<std::vector<TreeEntry>> empty = list_tree_dir_task(tree.path("empty"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(tree_entries_json(*empty), "[]");
  EXPECT_EQ(list_tree_dir_task(tree.path("missing")).error(), kNotFound);
  EXPECT_EQ(list_tree_dir_task(tree.path("f.txt")).error(), kNotAFolder);
  EXPECT_EQ(list_tree_dir_task("").error(), kNotFound);
  // A NUL would cut the path short: the folder before it is not the one asked for.
  EXPECT_EQ(list_tree_dir_task(tree.path("empty") + std::string("\0/x", 3)).error(),
            "Invalid argument (os error 22)");
}

TEST_F(TreeRows, JsonForm) {
  tree.dir("t/sub");
  tree.file("t/\"q.jpg", "12");
  tree.mtime("t/\"q.jpg", 42, 0);
  tree.mtime("t/sub", 7, 0);
  const std::string base = tree.path("t");  // plain ASCII: nothing to escape
  EXPECT_EQ(tree_entries_json(*list_tree_dir_task(tree.path("t"))),
            "[{\"name\":\"sub\",\"path\":\"" + base +
                "/sub\",\"isDir\":true,\"kind\":\"folder\","
                "\"mtime\":7,\"size\":0},"
                "{\"name\":\"\\\"q.jpg\",\"path\":\"" +
                base +
                "/\\\"q.jpg\",\"isDir\":false,\"kind\":\"image\",\"mtime\":42,"
                "\"size\":2}]");
}

// Paths travel as UTF-8 text: a name that is not UTF-8 could be shown but
// never read back, so no listing offers it.
TEST_F(FoldersTest, NamesThatAreNotUtf8AreLeftOutOfEveryListing) {
  tree.dir("b/\xFF");
  tree.dir("only/\xFE");
  tree.file("b/ok.jpg");
  tree.file("b/\xFF.jpg");
  tree.file("b/\xFF.cbz");
  tree.file("b/\xFF/1.jpg");
  tree.file("only/\xFE/2.jpg");
  const std::vector<std::string> ok = {tree.path("b/ok.jpg")};
  EXPECT_EQ(*list_folder_images(tree.path("b"), false), ok);
  EXPECT_EQ(*list_folder_images(tree.path("b"), true), ok);
  EXPECT_EQ(*list_volumes_task(tree.path("b/ok.jpg")), std::vector<std::string>{});
  EXPECT_FALSE(*has_subfolders_task(tree.path("only")));
  const Result<std::vector<TreeEntry>> listed = list_tree_dir_task(tree.path("b"));
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::vector<std::string> rows;
  for (const TreeEntry& row : *listed) rows.push_back(row.path);
  EXPECT_EQ(rows, ok);
}

}  // namespace
}  // namespace kv
