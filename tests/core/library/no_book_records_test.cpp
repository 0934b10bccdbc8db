// Before any book was opened in this process: a bookmark or shelf item of a
// book whose pages the core does not read (a PDF, a text) is added with the
// thumbnail the front end gives, and without one it fails, recording nothing.
#include <gtest/gtest.h>

#include "tests/core/commands/test_calls.h"
#include "tests/core/imaging/test_images.h"
#include "tests/core/records/record_folder.h"

namespace kv {
namespace {

using testing::dispatched;
using testing::RecordFolder;

TEST(NoBookOpen, TheAddCommandsTakeTheGivenThumbnail) {
  RecordFolder folder;
  const std::string pdf = folder.tree().path("book.pdf");
  const std::string thumb = testing::base64_of(testing::gradient_image(36, 24, 3, ".jpg"));

  for (const char* command : {"add_bookmark", "add_to_shelf"}) {
    const CommandReply without = dispatched(command, {{"anchor", pdf}, {"page", 1}});
    EXPECT_EQ(without.kind, CommandReply::Kind::kError) << command;
    EXPECT_EQ(without.text, "アーカイブが開かれていません") << command;
  }
  EXPECT_EQ(dispatched("list_bookmarks", {{"anchor", nullptr}}).text, "[]");
  EXPECT_EQ(dispatched("list_shelf", Json::object()).text, "[]");

  const CommandReply bookmark =
      dispatched("add_bookmark", {{"anchor", pdf}, {"page", 1}, {"thumb", thumb}});
  ASSERT_EQ(bookmark.kind, CommandReply::Kind::kJson) << bookmark.text;
  EXPECT_EQ(Json::parse(bookmark.text)["thumbBase64"], thumb);
  const CommandReply shelved =
      dispatched("add_to_shelf", {{"anchor", pdf}, {"page", 1}, {"thumb", thumb}});
  ASSERT_EQ(shelved.kind, CommandReply::Kind::kJson) << shelved.text;
  const Json shelf = Json::parse(dispatched("list_shelf", Json::object()).text);
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_EQ(shelf[0]["thumbBase64"], thumb);
}

}  // namespace
}  // namespace kv
