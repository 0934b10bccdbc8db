// The shelf and bookmark stores over real files: order, ids, the exact bytes
// written, what a damaged file costs, and the relinking of moved books.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/book_anchor.h"
#include "core/records/bookmark_store.h"
#include "core/records/shelf_store.h"
#include "tests/core/records/record_folder.h"

namespace kv {
namespace {

using testing::read_text;
using testing::RecordFolder;

// Reduces listed shelf entries to their anchors so a listing order can be compared as one vector.
std::vector<std::string> anchors_of(const std::vector<ShelfView>& views) {
  std::vector<std::string> anchors;
  anchors.reserve(views.size());
  for (const ShelfView& view : views) anchors.push_back(view.anchor);
  return anchors;
}

// Reduces listed bookmarks to their ids, keeping listing order.
std::vector<std::uint64_t> ids_of(const std::vector<BookmarkView>& views) {
  std::vector<std::uint64_t> ids;
  ids.reserve(views.size());
  for (const BookmarkView& view : views) ids.push_back(view.id);
  return ids;
}

// The id passed is 0; the store assigns its own, as WritesEveryFieldAndRepliesWithTheNewBookmark
// shows when 42 is replaced by 1.
Bookmark mark(const std::string& anchor, std::uint64_t page, std::string name = "b.zip",
              std::uint64_t size = 10) {
  return Bookmark{0, anchor, page, std::move(name), size, "QQ=="};
}

// The last component is taken after trailing separators and a final "." are dropped, so
// "/books/vol/." and "/books/vol//" both give "vol". "..", "/", "" and "." give an empty name. A
// backslash is not treated as a separator, so the drive-letter path comes back whole.
TEST(BookAnchor, FileNameOfTheAnchorText) {
  const std::pair<std::string, std::string> cases[] = {
      {"/books/a.cbz", "a.cbz"},
      {"/books/vol 1/", "vol 1"},
      {"/books/vol//", "vol"},
      {"/books/vol/.", "vol"},
      {"/books/..", ""},
      {"/", ""},
      {"", ""},
      {"a.zip", "a.zip"},
      {".", ""},
      {"C:\\b\\c.zip", "C:\\b\\c.zip"},
  };
  for (const auto& [anchor, name] : cases) EXPECT_EQ(anchor_file_name(anchor), name) << anchor;
}

// Existence follows symlinks: a link to a file exists and a dangling link does not. Size is known
// only for a regular file, here reached through a link; a directory or missing path gives nullopt.
TEST(BookAnchor, ExistsAndSizeFollowTheFileSystem) {
  RecordFolder folder;
  const auto& tree = folder.tree();
  tree.file("a.zip", "12345");
  tree.dir("dir");
  tree.link("to_a", "a.zip");
  tree.link("dangling", "gone");
  EXPECT_TRUE(anchor_exists(tree.path("a.zip")));
  EXPECT_TRUE(anchor_exists(tree.path("dir")));
  EXPECT_TRUE(anchor_exists(tree.path("to_a")));
  EXPECT_FALSE(anchor_exists(tree.path("dangling")));
  EXPECT_FALSE(anchor_exists(tree.path("gone")));
  // A path with an embedded NUL is reported missing rather than being cut short at the NUL and
  // matching a.zip.
  EXPECT_FALSE(anchor_exists(tree.path("a.zip") + std::string(1, '\0') + "x"));
  EXPECT_EQ(anchor_file_size(tree.path("to_a")), 5u);
  EXPECT_EQ(anchor_file_size(tree.path("dir")), std::nullopt);
  EXPECT_EQ(anchor_file_size(tree.path("gone")), std::nullopt);
}

// Creating the store and reading from it do not create shelf.json. The first removal writes the
// file even though it removes nothing, leaving "[]".
TEST(ShelfStore, EmptyShelfAndRemovalOfNothingWritesAnEmptyList) {
  RecordFolder folder;
  ShelfStore store;
  EXPECT_TRUE(store.list_shelf().empty());
  EXPECT_FALSE(store.is_in_shelf("/a"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("shelf.json")));
  store.remove_from_shelf("/a");
  EXPECT_EQ(read_text(folder.file("shelf.json")), "[]");
}

// list_shelf sorts by addedAt, largest first, and keeps insertion order among equal values. So /b
// (9) precedes /d (9), then /e (7), then /a (5) before /c (5).
TEST(ShelfStore, NewestFirstWithTiesInTheOrderAdded) {
  RecordFolder folder;
  ShelfStore store;
  store.add_to_shelf("/a", "a", "", 5);
  store.add_to_shelf("/b", "b", "", 9);
  store.add_to_shelf("/c", "c", "", 5);
  store.add_to_shelf("/d", "d", "", 9);
  store.add_to_shelf("/e", "e", "", 7);  // the clock was set back after /d
  // The file keeps insertion order, and a fresh store reading it sorts the same way.
  EXPECT_EQ(anchors_of(store.list_shelf()),
            (std::vector<std::string>{"/b", "/d", "/e", "/a", "/c"}));
  // The stored order is untouched: the next start lists the same.
  EXPECT_EQ(anchors_of(ShelfStore().list_shelf()), anchors_of(store.list_shelf()));
}

// Adding an anchor again keeps its position, fileName and addedAt and takes only the new
// thumbnail. The first record shows "other" and 99 dropped while CCCC is kept. Anchors compare
// byte for byte, so /X/a.zip becomes a third record.
TEST(ShelfStore, AddingAnAnchorAgainReplacesOnlyItsThumbnail) {
  RecordFolder folder;
  ShelfStore store;
  store.add_to_shelf("/x/a.zip", "a.zip", "AAAA", 5);
  store.add_to_shelf("/x/b.zip", "b.zip", "BBBB", 6);
  store.add_to_shelf("/x/a.zip", "other", "CCCC", 99);
  store.add_to_shelf("/X/a.zip", "a.zip", "DDDD", 1);  // another anchor: case counts
  // The expected text fixes the file layout: an array indented by two spaces, one object per
  // record, keys in this order, no trailing newline.
  EXPECT_EQ(read_text(folder.file("shelf.json")),
            "[\n"
            "  {\n    \"anchor\": \"/x/a.zip\",\n    \"fileName\": \"a.zip\",\n"
            "    \"thumbBase64\": \"CCCC\",\n    \"addedAt\": 5\n  },\n"
            "  {\n    \"anchor\": \"/x/b.zip\",\n    \"fileName\": \"b.zip\",\n"
            "    \"thumbBase64\": \"BBBB\",\n    \"addedAt\": 6\n  },\n"
            "  {\n    \"anchor\": \"/X/a.zip\",\n    \"fileName\": \"a.zip\",\n"
            "    \"thumbBase64\": \"DDDD\",\n    \"addedAt\": 1\n  }\n"
            "]");
  EXPECT_TRUE(store.is_in_shelf("/X/a.zip"));
  EXPECT_FALSE(store.is_in_shelf("/x/A.zip"));
  // Removal matches the exact anchor and leaves the other records in their order.
  store.remove_from_shelf("/x/a.zip");
  EXPECT_EQ(anchors_of(store.list_shelf()), (std::vector<std::string>{"/x/b.zip", "/X/a.zip"}));
}

// exists is worked out from the file system when listing, and a directory counts as existing. The
// listing order is by addedAt 3, 2, 1.
TEST(ShelfStore, ListingTestsWhetherEachBookStillExists) {
  RecordFolder folder;
  folder.tree().file("here.zip");
  folder.tree().dir("folder");
  ShelfStore store;
  store.add_to_shelf(folder.tree().path("here.zip"), "here.zip", "", 3);
  store.add_to_shelf(folder.tree().path("folder"), "folder", "", 2);
  store.add_to_shelf(folder.tree().path("gone.zip"), "gone.zip", "", 1);
  std::vector<bool> exists;
  for (const ShelfView& view : store.list_shelf()) exists.push_back(view.exists);
  EXPECT_EQ(exists, (std::vector<bool>{true, true, false}));
}

// One bad record costs the list in memory, but the file is kept beside the
// new one for recovery.
TEST(RecordLists, ABadRecordLoadsEmptyAndTheFileIsKept) {
  // The second shelf record has a negative addedAt, and the second bookmark record has five of six
  // fields; either flaw makes its whole file load as empty.
  RecordFolder folder;
  const std::string shelf = R"([{"anchor":"/a","fileName":"a","thumbBase64":"","addedAt":1},)"
                            R"({"anchor":"/b","fileName":"b","thumbBase64":"","addedAt":-1}])";
  const std::string bookmarks = R"([[1,"/a",0,"a",0,""],[2,"/a",0,"a",0]])";
  folder.put("shelf.json", shelf);
  folder.put("bookmarks.json", bookmarks);

  ShelfStore shelf_store;
  EXPECT_TRUE(shelf_store.list_shelf().empty());
  shelf_store.add_to_shelf("/c", "c", "", 4);
  // The store writes only what it holds, so /a and /b survive only in the .unreadable copy kept
  // beside the new file.
  EXPECT_EQ(anchors_of(ShelfStore().list_shelf()), std::vector<std::string>{"/c"});
  EXPECT_EQ(read_text(folder.file("shelf.json.unreadable")), shelf);

  BookmarkStore bookmark_store;
  EXPECT_TRUE(bookmark_store.list_bookmarks(std::nullopt).empty());
  EXPECT_EQ(bookmark_store.find_bookmark("/a", 0), std::nullopt);
  // Removing an id that is not present still rewrites bookmarks.json, here as an empty list.
  bookmark_store.remove_bookmark(7);
  EXPECT_EQ(read_text(folder.file("bookmarks.json")), "[]");
  EXPECT_EQ(read_text(folder.file("bookmarks.json.unreadable")), bookmarks);
}

// A new id is one more than the largest stored id, not one more than the count. After removing 3
// the largest is 2, so 3 is given again. After removing 2 the largest is 3, so 4 follows. The ids
// also survive a reload.
TEST(BookmarkStore, IdsFollowTheLargestStoredId) {
  RecordFolder folder;
  BookmarkStore store;
  for (std::uint64_t page = 0; page < 3; ++page)
    EXPECT_EQ(store.add_bookmark(mark("/a", page)).id, page + 1);
  store.remove_bookmark(3);
  EXPECT_EQ(store.add_bookmark(mark("/a", 5)).id, 3u);
  store.remove_bookmark(2);
  EXPECT_EQ(store.add_bookmark(mark("/a", 6)).id, 4u);
  EXPECT_EQ(ids_of(store.list_bookmarks(std::nullopt)), (std::vector<std::uint64_t>{1, 3, 4}));
  EXPECT_EQ(ids_of(BookmarkStore().list_bookmarks(std::nullopt)),
            (std::vector<std::uint64_t>{1, 3, 4}));
}

// Past the largest possible id the next one would wrap to 0 and then repeat
// the ids after it; the smallest unused one is taken instead.
TEST(BookmarkStore, IdsNeverRepeatOnceTheLargestIdIsStored) {
  constexpr std::uint64_t kLargest = 18446744073709551615u;
  struct Case {
    std::string stored_ids;
    std::vector<std::uint64_t> added;
  };
  // With {2, max, 1, 4} the smallest free ids are 3, 5, 6. With 0 and max stored, 0 is not handed
  // out and 1, 2, 3 follow.
  for (const Case& c : std::vector<Case>{{"18446744073709551615", {1, 2, 3}},
                                         {"2, 18446744073709551615, 1, 4", {3, 5, 6}},
                                         {"0, 18446744073709551615", {1, 2, 3}}}) {
    RecordFolder folder;
    // Builds object-form records from the comma-separated list, one page per id, so no two seeded
    // records share an anchor and page.
    std::string json = "[";
    std::string_view ids = c.stored_ids;
    for (std::size_t page = 0; !ids.empty(); ++page) {
      const std::size_t comma = ids.find(", ");
      if (page > 0) json += ",";
      json += R"({"id":)" + std::string(ids.substr(0, comma)) + R"(,"anchor":"/a","page":)" +
              std::to_string(page) + R"(,"fileName":"a","fileSize":0,"thumbBase64":""})";
      // The last id has no comma after it, so the view is emptied to end the loop instead of
      // taking substr at npos.
      ids = comma == std::string_view::npos ? "" : ids.substr(comma + 2);
    }
    folder.put("bookmarks.json", json + "]");
    BookmarkStore store;
    std::vector<std::uint64_t> added;
    for (std::uint64_t page = 100; page < 103; ++page) {
      added.push_back(store.add_bookmark(mark("/a", page)).id);
    }
    EXPECT_EQ(added, c.added) << c.stored_ids;
    const std::vector<std::uint64_t> listed = ids_of(BookmarkStore().list_bookmarks("/a"));
    // The largest id is still listed exactly once. The total is the seeded records (commas + 1)
    // plus the three added, hence commas + 4.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), kLargest), 1) << c.stored_ids;
    EXPECT_EQ(listed.size(), std::count(c.stored_ids.begin(), c.stored_ids.end(), ',') + 4u);
  }
}

// The id in the argument is ignored and the first free id, 1, is used. The returned view reports
// exists as true without looking at the path, while list_bookmarks checks the file system and
// reports false.
TEST(BookmarkStore, WritesEveryFieldAndRepliesWithTheNewBookmark) {
  RecordFolder folder;
  BookmarkStore store;
  const BookmarkView added = store.add_bookmark(Bookmark{42, "C:\\b\"", 3, "b\"", 77, "QUJD"});
  EXPECT_EQ(added.id, 1u);
  EXPECT_EQ(added.anchor, "C:\\b\"");
  EXPECT_EQ(added.page, 3u);
  EXPECT_EQ(added.file_name, "b\"");
  EXPECT_EQ(added.thumb_base64, "QUJD");
  EXPECT_TRUE(added.exists);  // although nothing is there
  // The backslash and quote in the anchor and file name are escaped in the file, and fileSize 77
  // is written with the other fields.
  EXPECT_EQ(read_text(folder.file("bookmarks.json")),
            "[\n  {\n    \"id\": 1,\n    \"anchor\": \"C:\\\\b\\\"\",\n    \"page\": 3,\n"
            "    \"fileName\": \"b\\\"\",\n    \"fileSize\": 77,\n    \"thumbBase64\": \"QUJD\"\n"
            "  }\n]");
  EXPECT_FALSE(store.list_bookmarks(std::nullopt)[0].exists);
}

// The same anchor and page added twice are both kept. list_bookmarks filters by exact anchor in
// stored order. find_bookmark returns the first stored match, so once id 1 is removed the answer
// becomes 4.
TEST(BookmarkStore, SamePageTwiceListsAndFindsInStoredOrder) {
  RecordFolder folder;
  BookmarkStore store;
  store.add_bookmark(mark("/a", 9));
  store.add_bookmark(mark("/b", 1));
  store.add_bookmark(mark("/a", 2));
  store.add_bookmark(mark("/a", 9));
  EXPECT_EQ(ids_of(store.list_bookmarks("/a")), (std::vector<std::uint64_t>{1, 3, 4}));
  EXPECT_EQ(ids_of(store.list_bookmarks("/A")), std::vector<std::uint64_t>{});
  EXPECT_EQ(store.find_bookmark("/a", 9), 1u);
  EXPECT_EQ(store.find_bookmark("/b", 9), std::nullopt);
  store.remove_bookmark(1);
  EXPECT_EQ(store.find_bookmark("/a", 9), 4u);
  EXPECT_EQ(ids_of(store.list_bookmarks(std::nullopt)), (std::vector<std::uint64_t>{2, 3, 4}));
}

// A book file that moved takes its bookmarks along only when nothing is left
// at the old path and its name and size are the same.
TEST(BookmarkStore, RelinkingFollowsAMovedBookOnly) {
  RecordFolder folder;
  const auto& tree = folder.tree();
  tree.dir("new");
  tree.file("new/b.zip", "0123456789");
  tree.dir("old");
  tree.file("old/b.zip", "0123456789");  // a copy still in place
  tree.dir("new/folder");
  tree.file("new/other.zip", "0123456789");
  const std::string opened = tree.path("new/b.zip");

  struct Case {
    Bookmark bookmark;
    bool relinked;
  };
  // A bookmark moves only if its old path is gone, its file name equals the opened book's name and
  // its stored size equals the opened file's size. Rows 3 to 6 each fail one of these tests, and
  // row 7 already points at the opened file.
  const Case cases[] = {
      {mark(tree.path("gone/b.zip"), 0), true},
      {mark(tree.path("elsewhere/b.zip"), 1), true},  // a second missing book alike
      {mark(tree.path("old/b.zip"), 2), false},       // still present
      {mark(tree.path("gone/c.zip"), 3, "c.zip"), false},
      {mark(tree.path("gone/B.zip"), 4, "B.zip"), false},
      {mark(tree.path("gone/b.zip"), 5, "b.zip", 11), false},
      {mark(opened, 6), false},  // already there
  };
  std::string seeded = "[";
  for (const Case& c : cases) {
    if (seeded.size() > 1) seeded += ",";
    const Bookmark& b = c.bookmark;
    // The array form puts the id first; page + 1 gives ids 1 to 7 in table order.
    seeded += "[" + std::to_string(b.page + 1) + ",\"" + b.anchor + "\"," + std::to_string(b.page) +
              ",\"" + b.file_name + "\"," + std::to_string(b.file_size) + ",\"" + b.thumb_base64 +
              "\"]";
  }
  seeded += "]";

  // Nothing to move: the file is not written at all.
  folder.put("bookmarks.json", seeded);
  // Opening another file, a folder or a missing path moves nothing. The compact seeded text stays
  // byte for byte, which it would not if the writer's indented layout had replaced it.
  for (const std::string& path :
       {tree.path("new/other.zip"), tree.path("new/folder"), tree.path("new/none.zip")}) {
    BookmarkStore store;
    store.relink_moved_bookmarks(path);
    EXPECT_EQ(read_text(folder.file("bookmarks.json")), seeded) << path;
  }

  BookmarkStore store;
  store.relink_moved_bookmarks(opened);
  const std::vector<BookmarkView> views = store.list_bookmarks(std::nullopt);
  ASSERT_EQ(views.size(), std::size(cases));
  for (std::size_t i = 0; i < views.size(); ++i) {
    const Bookmark& before = cases[i].bookmark;
    EXPECT_EQ(views[i].anchor, cases[i].relinked ? opened : before.anchor) << i;
    EXPECT_EQ(views[i].page, before.page);
    EXPECT_EQ(views[i].file_name, before.file_name);
  }
  // The relinked first bookmark now names the opened file, which exists.
  EXPECT_TRUE(views[0].exists);
  // Written once, in the writer's layout, and read back the same.
  EXPECT_NE(read_text(folder.file("bookmarks.json")), seeded);
  // Ids 1 and 2 were relinked, and 7 was already at the opened path.
  EXPECT_EQ(ids_of(BookmarkStore().list_bookmarks(opened)), (std::vector<std::uint64_t>{1, 2, 7}));
  const auto written = read_text(folder.file("bookmarks.json"));
  // A second relink finds nothing left to move, so the file stays as it was written.
  store.relink_moved_bookmarks(opened);
  EXPECT_EQ(read_text(folder.file("bookmarks.json")), written);
}

}  // namespace
}  // namespace kv
