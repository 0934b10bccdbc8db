// Adding to the shelf and the bookmarks through the dispatcher: the page's
// thumbnail, or the one the front end gives, is what they keep, as Base64
// text.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/commands/dispatch.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/imaging/test_images.h"
#include "tests/core/records/record_folder.h"

namespace kv {
namespace {

using testing::dispatched;
using testing::read_text;
using testing::RecordFolder;

// Sends one command through the dispatcher and parses its reply text as JSON. A reply of another
// kind is recorded with EXPECT rather than ASSERT, so the reply text still reaches the failure
// message before the parse runs.
Json json_of(const std::string& name, const Json& args = Json::object()) {
  const CommandReply reply = dispatched(name, args);
  EXPECT_EQ(reply.kind, CommandReply::Kind::kJson) << reply.text;
  return Json::parse(reply.text);
}

// Decodes Base64 with GLib into a byte vector. The decoded buffer is held by a unique_ptr whose
// deleter is g_free, so it is released after its bytes are copied into Bytes. A reported size of 0
// gives an empty vector.
Bytes from_base64(const std::string& text) {
  gsize size = 0;
  const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(text.c_str(), &size),
                                                         g_free);
  return Bytes(bytes.get(), bytes.get() + size);
}

// Fetches the bytes the dispatcher serves as the thumbnail of page index of the open book. A reply
// without data gives an empty vector, so comparisons against it fail instead of dereferencing
// nothing.
Bytes thumbnail_of(std::uint64_t index) {
  const CommandReply reply = dispatched("get_thumbnail", {{"index", index}});
  EXPECT_EQ(reply.kind, CommandReply::Kind::kBytes) << reply.text;
  return reply.data ? *reply.data : Bytes{};
}

TEST(RecordThumbnails, AddingKeepsThePageThumbnail) {
  RecordFolder folder;
  const auto& tree = folder.tree();
  tree.dir("book");
  // Two PNG pages made with different arguments, so the bookmark and shelf checks below have one
  // image for index 0 and another for index 1.
  const Bytes first = testing::gradient_image(100, 50, 3, ".png");
  tree.file("book/1.png", std::string(first.begin(), first.end()));
  const Bytes second = testing::gradient_image(30, 60, 3, ".png");
  tree.file("book/2.png", std::string(second.begin(), second.end()));
  const std::string book = tree.path("book");
  // A non-recursive open with reset; a count of 2 confirms that both pages are indexed before any
  // record is added.
  ASSERT_EQ(
      json_of("open_folder", {{"path", book}, {"recursive", false}, {"reset", true}})["count"], 2);

  // A folder anchor with a trailing separator: named by its folder, size 0.
  const CommandReply added = dispatched("add_bookmark", {{"anchor", book + "/"}, {"page", 1}});
  // ASSERT, so the parse below never runs on an error text.
  ASSERT_EQ(added.kind, CommandReply::Kind::kJson) << added.text;
  const Json bookmark = Json::parse(added.text);
  // The Base64 text is taken from the reply and put into the expected text. The exact-text check
  // then covers key order, the field set and the fileName taken from the folder, without fixing
  // the image bytes.
  const std::string thumb = bookmark["thumbBase64"];
  // Raw text is compared, not parsed JSON, so key order and compact separators are checked too.
  // The id is 1 because the record folder is fresh.
  EXPECT_EQ(added.text, R"({"id":1,"anchor":")" + book +
                            R"(/","page":1,"fileName":"book",)"
                            R"("thumbBase64":")" +
                            thumb + R"(","exists":true})");
  // The Base64 must be one unbroken line.
  EXPECT_EQ(thumb.find('\n'), std::string::npos);
  // The kept thumbnail decodes to exactly the bytes served for page 1, the page the bookmark
  // names.
  EXPECT_EQ(from_base64(thumb), thumbnail_of(1));
  // The stored file uses ": " separators. A folder anchor stores fileSize 0.
  EXPECT_NE(read_text(folder.file("bookmarks.json"))->find("\"fileSize\": 0,"), std::string::npos);

  // A file anchor keeps its size.
  const Json page_mark = json_of("add_bookmark", {{"anchor", book + "/1.png"}, {"page", 0}});
  // Ids count up: the second bookmark in this folder gets 2.
  EXPECT_EQ(page_mark["id"], 2);
  EXPECT_EQ(from_base64(page_mark["thumbBase64"]), thumbnail_of(0));
  // For a file anchor the stored fileSize is the page file's byte count, first.size().
  EXPECT_NE(read_text(folder.file("bookmarks.json"))
                ->find("\"fileSize\": " + std::to_string(first.size()) + ","),
            std::string::npos);

  // The shelf keeps one item per anchor; adding again renews its thumbnail.
  EXPECT_EQ(json_of("add_to_shelf", {{"anchor", book}, {"page", 1}}), nullptr);
  // The listed shelf view has anchor, fileName, thumbBase64 and exists. This comparison is of
  // parsed JSON, so key order is not checked here. Page 1 gives the same Base64 as the page 1
  // bookmark.
  EXPECT_EQ(json_of("list_shelf"),
            Json::parse(R"([{"anchor":")" + book + R"(","fileName":"book","thumbBase64":")" +
                        thumb + R"(","exists":true}])"));
  // The same anchor is added again with page 0. The single item below shows it was replaced, not
  // appended.
  EXPECT_EQ(json_of("add_to_shelf", {{"anchor", book}, {"page", 0}}), nullptr);
  const Json shelf = json_of("list_shelf");
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_EQ(from_base64(shelf[0]["thumbBase64"]), thumbnail_of(0));
  // is_in_shelf compares anchor texts: the same folder with a trailing separator is another
  // anchor.
  EXPECT_EQ(json_of("is_in_shelf", {{"anchor", book}}), true);
  EXPECT_EQ(json_of("is_in_shelf", {{"anchor", book + "/"}}), false);
}

TEST(RecordThumbnails, AGivenThumbnailIsKeptInsteadOfTheOpenBooksPage) {
  RecordFolder folder;
  const auto& tree = folder.tree();
  tree.dir("images");
  const Bytes page = testing::gradient_image(100, 50, 3, ".png");
  tree.file("images/1.png", std::string(page.begin(), page.end()));
  // One open page, so thumbnail_of(0) has a page to serve for the comparison below.
  ASSERT_EQ(
      json_of("open_folder",
              {{"path", tree.path("images")}, {"recursive", false}, {"reset", true}})["count"],
      1);
  // A PDF read beside the open folder book hands its own page over.
  const std::string pdf = tree.path("book.pdf");
  const std::string given = testing::base64_of(testing::gradient_image(30, 40, 3, ".jpg"));

  // With a thumb argument, the bookmark keeps the given Base64 text as it is.
  const Json bookmark = json_of("add_bookmark", {{"anchor", pdf}, {"page", 0}, {"thumb", given}});
  EXPECT_EQ(bookmark["thumbBase64"], given);
  // The given image differs from the open book's page 0, so the check above shows which one was
  // kept.
  EXPECT_NE(from_base64(given), thumbnail_of(0));
  EXPECT_EQ(json_of("add_to_shelf", {{"anchor", pdf}, {"page", 0}, {"thumb", given}}), nullptr);
  const Json shelf = json_of("list_shelf");
  // The item is found by its anchor through a projection, so the check does not depend on the
  // shelf's order or length.
  const auto item = std::ranges::find(shelf, Json(pdf), [](const Json& i) { return i["anchor"]; });
  ASSERT_NE(item, shelf.end());
  EXPECT_EQ((*item)["thumbBase64"], given);

  // A thumbnail that is no JPEG is refused and leaves the records as they are.
  const std::string png = testing::base64_of(testing::gradient_image(30, 40, 3, ".png"));
  // Both files exist because of the adds above. Their texts are taken as the baseline for the
  // refusals.
  const std::string bookmarks_before = *read_text(folder.file("bookmarks.json"));
  const std::string shelf_before = *read_text(folder.file("shelf.json"));
  // Both commands check thumb the same way; their messages differ only in the command name.
  for (const char* command : {"add_bookmark", "add_to_shelf"}) {
    const CommandReply refused =
        dispatched(command, {{"anchor", pdf}, {"page", 1}, {"thumb", png}});
    EXPECT_EQ(refused.kind, CommandReply::Kind::kError);
    // The error names the argument and the command, then the reason.
    EXPECT_EQ(refused.text, std::string("invalid args `thumb` for command `") + command +
                                "`: invalid value: bytes without a JPEG start-of-image marker, "
                                "expected a Base64 JPEG thumbnail");
  }
  // Unchanged bytes show that the refusal came before any write. An accepted add_bookmark would
  // have appended a bookmark.
  EXPECT_EQ(*read_text(folder.file("bookmarks.json")), bookmarks_before);
  EXPECT_EQ(*read_text(folder.file("shelf.json")), shelf_before);
}

}  // namespace
}  // namespace kv
