// The imaging commands end to end through the dispatcher.
#include <gtest/gtest.h>

#include "core/commands/dispatch.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/sources/book/current_book.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/imaging/imaging_book.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::dispatched;

TEST(ImagingCommands, DimensionsAsABareArrayAndThumbnailsAsTheCachedBytes) {
  testing::TempTree tree;
  testing::open_image_book(tree, {{"1.gif", testing::gradient_image(64, 32, 3, ".gif")},
                                  {"2.png", testing::gradient_image(100, 50, 3, ".png")},
                                  {"3.png", Bytes{'x'}}});
  EXPECT_EQ(dispatched("get_page_dims", {{"index", 0}}).text, "[64,32,true]");
  EXPECT_EQ(dispatched("get_page_dims", {{"index", 1}}).text, "[100,50,false]");
  const CommandReply unknown = dispatched("get_page_dims", {{"index", 2}});
  EXPECT_EQ(unknown.kind, CommandReply::Kind::kError);
  EXPECT_EQ(unknown.text, "VipsForeignLoad: buffer is not in a known format");

  const CommandReply thumbnail = dispatched("get_thumbnail", {{"index", 1}});
  ASSERT_EQ(thumbnail.kind, CommandReply::Kind::kBytes) << thumbnail.text;
  EXPECT_EQ(testing::decode_for_test(*thumbnail.data).width, 360u);
  // The reply holds the cached buffer itself.
  EXPECT_EQ(thumbnail_cache().find(current_book_generation(), 1), thumbnail.data);
  const CommandReply failed = dispatched("get_thumbnail", {{"index", 2}});
  EXPECT_EQ(failed.kind, CommandReply::Kind::kError);
  EXPECT_EQ(failed.text.rfind("画像デコード失敗: ", 0), 0u);
}

TEST(ImagingCommands, AResizedPageNoJpegHoldsIsTheResizersError) {
  testing::TempTree tree;
  testing::open_image_book(tree, {{"1.png", testing::gradient_image(10, 10, 3, ".png")}});
  const CommandReply refused =
      dispatched("get_page_resized", {{"index", 0}, {"width", 178956970}, {"height", 1}});
  EXPECT_EQ(refused.kind, CommandReply::Kind::kError);
  EXPECT_EQ(refused.text, "resize: 178956970x1 is too large to make (at most 65500 pixels a side)");
  const CommandReply made =
      dispatched("get_page_resized", {{"index", 0}, {"width", 65500}, {"height", 2}});
  ASSERT_EQ(made.kind, CommandReply::Kind::kBytes) << made.text;
  EXPECT_EQ(testing::decode_for_test(*made.data).width, 65500u);
}

}  // namespace
}  // namespace kv
