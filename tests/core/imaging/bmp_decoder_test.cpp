// BMP pages: the signed sides of the header, the row order they give, and
// files that end before the rows they declare.
#include "core/imaging/bmp_decoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

#include "core/imaging/page_decoder.h"
#include "core/imaging/page_dims.h"
#include "core/imaging/resized_page.h"
#include "core/imaging/thumbnail.h"
#include "core/imaging/thumbnail_cache.h"
#include "tests/core/imaging/imaging_book.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::bmp_file;
using testing::decode_for_test;
using testing::pixel_at;

constexpr std::uint8_t kRed[] = {0, 0, 255};  // as stored: blue, green, red
constexpr std::uint8_t kBlue[] = {255, 0, 0};

// 24-bit rows as stored in the file: the first `red_rows` red, the rest blue.
Bytes stored_rows(std::uint32_t width, std::uint32_t rows, std::uint32_t red_rows) {
  const std::uint32_t padded = (width * 3 + 3) / 4 * 4;
  Bytes bytes;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* colour = y < red_rows ? kRed : kBlue;
    for (std::uint32_t x = 0; x < width; ++x) bytes.insert(bytes.end(), colour, colour + 3);
    bytes.insert(bytes.end(), padded - width * 3, 0);
  }
  return bytes;
}

// The first stored row is the bottom one unless the height is negative.
Bytes red_first_row_bmp(std::int32_t width, std::int32_t height) {
  const auto rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  return bmp_file(width, height, 24, {}, stored_rows(static_cast<std::uint32_t>(width), rows, 1));
}

TEST(BmpHeader, GivesTheSizeOfTopDownPagesAndRefusesImpossibleSides) {
  struct Case {
    std::int32_t width, height;
    const char* error;  // empty when the header is sound
  };
  const Case cases[] = {
      {100, 50, ""},
      {100, -50, ""},  // rows stored top-down
      {1, -1, ""},
      {-100, 50, "BMP: invalid width -100"},
      {-100, -50, "BMP: invalid width -100"},
      {0, 50, "BMP: invalid width 0"},
      {100, 0, "BMP: invalid height 0"},
      {100, INT_MIN, "BMP: invalid height -2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Bytes bmp = bmp_file(c.width, c.height, 24, {}, Bytes(300, 0));
    auto header = read_image_header(bmp);
    if (*c.error != '\0') {
      ASSERT_FALSE(header.ok());
      EXPECT_EQ(header.error(), c.error);
      auto thumbnail = make_thumbnail(bmp);
      ASSERT_FALSE(thumbnail.ok());
      EXPECT_EQ(thumbnail.error(), std::string("画像デコード失敗: ") + c.error);
      continue;
    }
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(header->width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(c.height < 0 ? -c.height : c.height));
    EXPECT_FALSE(header->is_gif);
  }
}

TEST(BmpDecoder, ANegativeHeightStoresTheTopRowFirst) {
  struct Case {
    std::int32_t height;
    std::uint32_t red_row;  // where the first stored row lands
  };
  for (const Case c : {Case{-3, 0}, Case{3, 2}}) {
    SCOPED_TRACE(c.height);
    auto decoded = decode_rgb(red_first_row_bmp(4, c.height));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(decoded->height, 3u);
    for (std::uint32_t y = 0; y < 3; ++y) {
      const testing::Rgb pixel = pixel_at(*decoded, 1, y);
      EXPECT_EQ(pixel.r, y == c.red_row ? 255 : 0) << y;
      EXPECT_EQ(pixel.b, y == c.red_row ? 0 : 255) << y;
    }
  }
}

// A top-down page through the commands' operations: its size, its thumbnail
// and a resized page, each with the red top row on top.
TEST(BmpDecoder, ATopDownPageHasItsSizeAThumbnailAndResizedPages) {
  testing::TempTree tree;
  const std::uint32_t half = 25;
  const Bytes page = bmp_file(100, -50, 24, {}, stored_rows(100, 50, half));
  testing::open_image_book(tree, {{"01.bmp", page}});
  auto dims = get_page_dims_task(0);
  ASSERT_TRUE(dims.ok()) << dims.error();
  EXPECT_EQ(dims->width, 100u);
  EXPECT_EQ(dims->height, 50u);

  auto thumbnail = page_thumbnail(0);
  ASSERT_TRUE(thumbnail.ok()) << thumbnail.error();
  auto resized = get_page_resized_task(0, 50, 26, [] { return ResizeOptions{}; });
  ASSERT_TRUE(resized.ok()) << resized.error();
  const std::pair<RgbImage, std::uint32_t> made[] = {{decode_for_test(Bytes(**thumbnail)), 180u},
                                                     {decode_for_test(*resized), 26u}};
  for (const auto& [image, height] : made) {
    ASSERT_EQ(image.height, height);
    const testing::Rgb top = pixel_at(image, image.width / 2, 2);
    const testing::Rgb bottom = pixel_at(image, image.width / 2, height - 3);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 50);
    EXPECT_LT(bottom.r, 50);
    EXPECT_GT(bottom.b, 200);
  }
}

// The decoder reads missing bytes as zeros; a file that ends before its rows
// must fail as any truncated page does, though its header is still read.
TEST(BmpDecoder, AFileEndingBeforeItsRowsFails) {
  const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
  const Bytes whole = bmp_file(30, 20, 24, {}, stored_rows(30, 20, 10));
  const auto cut = [&](std::size_t bytes) { return Bytes(whole.begin(), whole.end() - bytes); };
  struct Case {
    const char* what;
    Bytes page;
    std::uint32_t width, height;
    bool decodes;
  };
  const Case cases[] = {
      // 62 bytes: a 1-bit header declaring 16384 × 8191 and no rows at all.
      {"header alone", bmp_file(16384, 8191, 1, palette, {}), 16384, 8191, false},
      {"top-down, half its rows", bmp_file(30, -20, 24, {}, stored_rows(30, 10, 5)), 30, 20, false},
      {"8-bit, one row short", bmp_file(8, 8, 8, Bytes(1024, 7), Bytes(56, 1)), 8, 8, false},
      {"one pixel byte short", cut(3), 30, 20, false},
      // 30 pixels take 90 bytes a row, padded to 92: the last padding is not needed.
      {"without the last row's padding", cut(2), 30, 20, true},
      {"whole", whole, 30, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = read_image_header(c.page);
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    auto thumbnail = make_thumbnail(c.page);
    auto decoded = decode_rgb(c.page);
    EXPECT_EQ(thumbnail.ok(), c.decodes);
    EXPECT_EQ(decoded.ok(), c.decodes);
    if (c.decodes) continue;
    EXPECT_EQ(thumbnail.error().rfind("画像デコード失敗: BMP: truncated file: ", 0), 0u)
        << thumbnail.error();
    EXPECT_EQ(decoded.error().rfind("BMP: truncated file: ", 0), 0u) << decoded.error();
  }
  EXPECT_EQ(decode_rgb(bmp_file(16384, 8191, 1, palette, {})).error(),
            "BMP: truncated file: the pixels end at byte 16775230 but the file has 62");
}

}  // namespace
}  // namespace kv
