// The record commands and the open flow through the dispatcher, over the
// process-wide stores in a temporary record folder.
#include <gtest/gtest.h>

#include "core/commands/dispatch.h"
#include "core/records/bookmark_store.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/records/record_folder.h"
#include "tests/core/sources/book/book_test_support.h"

namespace kv {
namespace {

using testing::book_fixture;
using testing::dispatched;
using testing::read_text;
using testing::RecordFolder;
using testing::ScopedEnv;
using testing::TempTree;

std::string json_of(const std::string& name, const Json& args = Json::object()) {
  const CommandReply reply = dispatched(name, args);
  EXPECT_EQ(reply.kind, CommandReply::Kind::kJson) << reply.text;
  return reply.text;
}

// One scenario: the stores are loaded once per process.
TEST(RecordCommands, AnswerAndPersist) {
  RecordFolder folder;
  EXPECT_EQ(json_of("get_history"), R"({"lastOpened":null,"positions":{},"endBehavior":"loop"})");
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":true,"shrinkFilter":"lanczos3","enlargeFilter":"bicubic","unsharp":0.0})");

  const std::string book = book_fixture("twenty.cbz");
  EXPECT_EQ(json_of("save_position", {{"anchor", book}, {"page", 50}}), "null");
  EXPECT_EQ(json_of("set_end_behavior", {{"mode", ""}}), "null");
  EXPECT_EQ(json_of("get_history"), R"({"lastOpened":")" + book + R"(","positions":{")" + book +
                                        R"(":50},"endBehavior":""})");

  // The saved page starts the open, clamped to the last page; reset ignores it.
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", false}}),
            R"({"count":20,"initialIndex":19})");
  EXPECT_EQ(json_of("save_position", {{"anchor", book}, {"page", 4}}), "null");
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", false}}),
            R"({"count":20,"initialIndex":4})");
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", true}}),
            R"({"count":20,"initialIndex":0})");
  EXPECT_EQ(json_of("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", false}}),
            R"({"count":3,"initialIndex":0})");

  // A folder starts at the page saved for its folder, unless a page was chosen.
  TempTree tree;
  tree.dir("book");
  for (const char* name : {"1.png", "2.png", "3.png"}) tree.file(std::string("book/") + name);
  const std::string dir = tree.path("book");
  EXPECT_EQ(json_of("save_position", {{"anchor", dir}, {"page", 9}}), "null");
  EXPECT_EQ(json_of("open_folder", {{"path", dir}, {"recursive", false}, {"reset", false}}),
            R"({"count":3,"initialIndex":2,"dir":")" + dir + R"("})");
  EXPECT_EQ(json_of("open_folder",
                    {{"path", tree.path("book/2.png")}, {"recursive", false}, {"reset", false}}),
            R"({"count":3,"initialIndex":1,"dir":")" + dir + R"("})");

  EXPECT_EQ(json_of("set_settings", {{"settings", {true, "box", "mitchell", 0.5}}}), "null");
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":true,"shrinkFilter":"box","enlargeFilter":"mitchell","unsharp":0.5})");
  EXPECT_EQ(json_of("set_settings", {{"settings",
                                      {{"auto", false},
                                       {"shrinkFilter", "a"},
                                       {"enlargeFilter", "b"},
                                       {"unsharp", 2},
                                       {"fifth", 1}}}}),
            "null");
  EXPECT_EQ(read_text(folder.file("settings.json")),
            "{\n  \"auto\": false,\n  \"shrinkFilter\": \"a\",\n  \"enlargeFilter\": \"b\",\n"
            "  \"unsharp\": 2.0\n}");
  // Strengths the resizer cannot use (one beyond a float, one beyond its blur)
  // are refused like malformed arguments: neither the store nor the file changes.
  for (const Json& bad :
       {Json(nullptr), Json::array({true, "a", "b"}), Json::array({true, "a", "b", 0, 1}),
        Json::array({true, "a", "b", 1e39}), Json::array({true, "a", "b", 1e38})}) {
    EXPECT_EQ(dispatched("set_settings", {{"settings", bad}}).kind, CommandReply::Kind::kError)
        << bad.dump();
  }
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":false,"shrinkFilter":"a","enlargeFilter":"b","unsharp":2.0})");
  EXPECT_EQ(read_text(folder.file("settings.json")),
            "{\n  \"auto\": false,\n  \"shrinkFilter\": \"a\",\n  \"enlargeFilter\": \"b\",\n"
            "  \"unsharp\": 2.0\n}");

  // A record folder that cannot be written: every command still succeeds.
  ScopedEnv unwritable("APPDATA", tree.path("book/1.png"));
  EXPECT_EQ(json_of("save_position", {{"anchor", "/x"}, {"page", 1}}), "null");
  EXPECT_EQ(json_of("set_end_behavior", {{"mode", "next"}}), "null");
  EXPECT_EQ(json_of("set_settings", {{"settings", {true, "a", "b", 0}}}), "null");
  EXPECT_NE(json_of("get_history").find(R"("/x":1)"), std::string::npos);
}

// The shelf and bookmark commands over the process-wide stores, which other
// tests in this program may have filled: each check names its own anchors.
TEST(RecordCommands, ShelfAndBookmarksAnswer) {
  RecordFolder folder;
  TempTree tree;
  const std::string book = tree.path("nothing.cbz");
  EXPECT_EQ(json_of("is_in_shelf", {{"anchor", book}}), "false");
  EXPECT_EQ(json_of("find_bookmark", {{"anchor", book}, {"page", 0}}), "null");
  EXPECT_EQ(json_of("list_bookmarks", {{"anchor", book}}), "[]");
  EXPECT_EQ(json_of("remove_from_shelf", {{"anchor", book}}), "null");
  EXPECT_EQ(json_of("remove_bookmark", {{"id", 0}}), "null");
  EXPECT_EQ(read_text(folder.file("shelf.json")), "[]");  // nothing else here adds to the shelf
  EXPECT_TRUE(read_text(folder.file("bookmarks.json")));
  EXPECT_EQ(dispatched("remove_bookmark", {{"id", -1}}).kind, CommandReply::Kind::kError);
  EXPECT_EQ(dispatched("list_bookmarks", {{"anchor", 1}}).kind, CommandReply::Kind::kError);

  // A page the open book does not have: the thumbnail's error, nothing stored.
  EXPECT_EQ(json_of("open_archive", {{"path", book_fixture("twenty.cbz")}, {"reset", true}}),
            R"({"count":20,"initialIndex":0})");
  const std::string bookmarks_before = *read_text(folder.file("bookmarks.json"));
  const std::string shelf_before = *read_text(folder.file("shelf.json"));
  for (const char* name : {"add_bookmark", "add_to_shelf"}) {
    const CommandReply reply = dispatched(name, {{"anchor", book}, {"page", 20}});
    EXPECT_EQ(reply.kind, CommandReply::Kind::kError);
    EXPECT_EQ(reply.text, "ページ番号が範囲外です") << name;
  }
  EXPECT_EQ(read_text(folder.file("bookmarks.json")), bookmarks_before);
  EXPECT_EQ(read_text(folder.file("shelf.json")), shelf_before);
  EXPECT_EQ(json_of("list_bookmarks", {{"anchor", book}}), "[]");
  EXPECT_EQ(json_of("is_in_shelf", {{"anchor", book}}), "false");
}

// Bookmarks follow a book file that was moved when it is opened as an archive
// at its new place; an open that fails moves nothing.
TEST(RecordCommands, ArchiveOpenRelinksMovedBookmarks) {
  RecordFolder folder;
  TempTree tree;
  tree.dir("old");
  tree.dir("new");
  const auto copy = [&](const std::string& fixture, const std::string& name) {
    std::filesystem::copy_file(book_fixture(fixture), tree.path("old/" + name));
    const std::string old_path = tree.path("old/" + name);
    bookmark_store().add_bookmark(
        Bookmark{0, old_path, 2, name, std::filesystem::file_size(old_path), "QQ=="});
    std::filesystem::rename(old_path, tree.path("new/" + name));
  };
  copy("twenty.cbz", "moved.cbz");
  copy("not_a_zip.cbz", "broken.cbz");

  EXPECT_EQ(
      dispatched("open_archive", {{"path", tree.path("new/broken.cbz")}, {"reset", false}}).kind,
      CommandReply::Kind::kError);
  EXPECT_EQ(json_of("list_bookmarks", {{"anchor", tree.path("new/broken.cbz")}}), "[]");

  EXPECT_EQ(json_of("open_archive", {{"path", tree.path("new/moved.cbz")}, {"reset", true}}),
            R"({"count":20,"initialIndex":0})");
  const Json listed =
      Json::parse(json_of("list_bookmarks", {{"anchor", tree.path("new/moved.cbz")}}));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["page"], 2);
  EXPECT_EQ(listed[0]["fileName"], "moved.cbz");
  EXPECT_EQ(listed[0]["exists"], true);
  EXPECT_NE(read_text(folder.file("bookmarks.json"))->find(tree.path("new/moved.cbz")),
            std::string::npos);
  EXPECT_EQ(json_of("list_bookmarks", {{"anchor", tree.path("old/moved.cbz")}}), "[]");
}

}  // namespace
}  // namespace kv
