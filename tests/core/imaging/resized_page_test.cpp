#include "core/imaging/resized_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/imaging/jpeg_encoder.h"
#include "core/imaging/page_decoder.h"
#include "core/imaging/resample.h"
#include "core/imaging/unsharp_mask.h"
#include "core/sources/book/current_book.h"
#include "tests/core/imaging/imaging_book.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::BookPages;
using testing::decode_for_test;
using testing::gradient_image;
using testing::open_image_book;
using testing::pixel_at;
using testing::TempTree;

TEST(ResizeFilters, NamesMatchByTheirExactBytes) {
  const std::pair<const char*, ResampleFilter> cases[] = {
      {"nearest", ResampleFilter::kNearest},     {"box", ResampleFilter::kBox},
      {"bilinear", ResampleFilter::kBilinear},   {"mitchell", ResampleFilter::kMitchell},
      {"lanczos3", ResampleFilter::kLanczos3},   {"bicubic", ResampleFilter::kCatmullRom},
      {"Lanczos3", ResampleFilter::kCatmullRom}, {"lanczos3 ", ResampleFilter::kCatmullRom},
      {"", ResampleFilter::kCatmullRom},         {"BOX", ResampleFilter::kCatmullRom},
  };
  for (const auto& [name, filter] : cases) EXPECT_EQ(filter_from_name(name), filter) << name;
}

TEST(ResizeFilters, AutomaticOrTheSettingsByDirection) {
  const ResizeOptions automatic{true, "nearest", "box", 0.0f};
  EXPECT_EQ(filter_name_for(automatic, true), "lanczos3");
  EXPECT_EQ(filter_name_for(automatic, false), "bicubic");
  const ResizeOptions chosen{false, "nearest", "box", 0.0f};
  EXPECT_EQ(filter_name_for(chosen, true), "nearest");
  EXPECT_EQ(filter_name_for(chosen, false), "box");
}

TEST(ResizeFilters, ShrinkingIsDecidedByArea) {
  struct Case {
    std::uint32_t width, height, page_width, page_height;
    bool shrinks;
  };
  const Case cases[] = {
      {2000, 400, 1000, 1000, true},    // the width doubles, the area falls
      {1000, 1000, 1000, 1000, false},  // the page's own size counts as enlarging
      {999, 1001, 1000, 1000, true},
      {1, 1, 1, 1, false},
      {4294967295u, 4294967295u, 4294967295u, 4294967294u, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_shrinks(c.width, c.height, c.page_width, c.page_height), c.shrinks)
        << c.width << "x" << c.height;
  }
}

RgbImage solid(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  return RgbImage{width, height, Bytes(std::size_t{width} * height * 3, value)};
}

TEST(Resample, GivesTheExactSizeAndKeepsFlatAreasFlat) {
  const ResampleFilter filters[] = {ResampleFilter::kNearest,    ResampleFilter::kBox,
                                    ResampleFilter::kArea,       ResampleFilter::kBilinear,
                                    ResampleFilter::kCatmullRom, ResampleFilter::kMitchell,
                                    ResampleFilter::kLanczos3};
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {7, 300}, {250, 3}, {301, 199}};
  for (ResampleFilter filter : filters) {
    for (const auto& [width, height] : sizes) {
      auto out = resample(solid(100, 50, 77), width, height, filter);
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_EQ(out->width, width);
      EXPECT_EQ(out->height, height);
      ASSERT_EQ(out->pixels.size(), std::size_t{width} * height * 3);
      for (std::uint8_t value : out->pixels) ASSERT_EQ(value, 77) << static_cast<int>(filter);
    }
  }
  EXPECT_FALSE(resample(solid(4, 4, 0), 0, 3, ResampleFilter::kBox).ok());
  EXPECT_FALSE(resample(solid(4, 4, 0), 65535, 65535, ResampleFilter::kBox).ok());
}

TEST(Resample, BoxAveragesTheAreaAndNearestPicks) {
  // Columns 0, 30, 60, 90 in a 4 × 1 row.
  RgbImage row{4, 1, {}};
  for (int x = 0; x < 4; ++x)
    row.pixels.insert(row.pixels.end(), 3, static_cast<std::uint8_t>(x * 30));
  auto halved = resample(row, 2, 1, ResampleFilter::kBox);
  ASSERT_TRUE(halved.ok());
  EXPECT_EQ(halved->pixels[0], 15);
  EXPECT_EQ(halved->pixels[3], 75);
  // 4 → 3: the middle output covers two thirds of columns 1 and 2.
  auto thirds = resample(row, 3, 1, ResampleFilter::kBox);
  ASSERT_TRUE(thirds.ok());
  EXPECT_EQ(thirds->pixels[3], 45);
  EXPECT_NEAR(thirds->pixels[0], 7.5, 0.5);
  auto nearest = resample(row, 2, 1, ResampleFilter::kNearest);
  ASSERT_TRUE(nearest.ok());
  EXPECT_EQ(nearest->pixels[0], 30);
  EXPECT_EQ(nearest->pixels[3], 90);
}

// Enlarging, box repeats the nearest source pixel (two at an exact tie weigh
// alike) while area, the thumbnails' filter, interpolates.
TEST(Resample, BoxEnlargesByRepeatingPixelsAndAreaInterpolates) {
  struct Case {
    ResampleFilter filter;
    std::vector<std::uint8_t> source;  // one row of grey values
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {ResampleFilter::kBox, {0, 90}, {0, 0, 90, 90}},
      {ResampleFilter::kBox, {0, 90}, {0, 45, 90}},  // the middle centre lies between
      {ResampleFilter::kBox, {10, 50, 200}, {10, 10, 50, 50, 50, 200, 200}},
      {ResampleFilter::kBox, {10, 50, 200}, {10, 50, 200}},
      {ResampleFilter::kBox, {77}, {77, 77, 77, 77, 77}},
      {ResampleFilter::kArea, {0, 90}, {0, 23, 68, 90}},
  };
  for (const Case& c : cases) {
    const auto width = static_cast<std::uint32_t>(c.source.size());
    const auto wide = static_cast<std::uint32_t>(c.expected.size());
    // The row as a column too: both axes use the same weights.
    RgbImage row{width, 1, {}};
    for (std::uint8_t value : c.source) row.pixels.insert(row.pixels.end(), 3, value);
    RgbImage column{1, width, row.pixels};
    auto across = resample(row, wide, 1, c.filter);
    auto down = resample(column, 1, wide, c.filter);
    ASSERT_TRUE(across.ok() && down.ok());
    std::vector<std::uint8_t> greys;
    for (std::uint32_t x = 0; x < wide; ++x) {
      EXPECT_EQ(across->pixels[x * 3 + 1], down->pixels[x * 3 + 1]);
      greys.push_back(across->pixels[x * 3]);
    }
    EXPECT_EQ(greys, c.expected) << static_cast<int>(c.filter) << " to " << wide;
  }
  // 2 × 2 to 4 × 4: each source pixel becomes a block of 2 × 2.
  RgbImage square{2, 2, {}};
  for (std::uint8_t value : {10, 60, 110, 160}) square.pixels.insert(square.pixels.end(), 3, value);
  auto blocks = resample(square, 4, 4, ResampleFilter::kBox);
  ASSERT_TRUE(blocks.ok());
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(blocks->pixels[(y * 4 + x) * 3], square.pixels[((y / 2) * 2 + x / 2) * 3])
          << x << "," << y;
    }
  }
}

// Resampling rows as they are decoded gives, pixel for pixel, what resampling
// the whole decoded page gives, for every filter, shrinking and enlarging, and
// for pages decoded at a reduced scale.
TEST(Resample, RowByRowAsDecodedEqualsTheWholePage) {
  const Bytes pages[] = {
      testing::gradient_image(301, 203, 3, ".png"), testing::gradient_image(640, 480, 3, ".jpg"),
      testing::gradient_image(97, 61, 1, ".png"), testing::solid_bmp(33, 21, 10, 200, 30)};
  const ResampleFilter filters[] = {ResampleFilter::kNearest,    ResampleFilter::kBox,
                                    ResampleFilter::kArea,       ResampleFilter::kBilinear,
                                    ResampleFilter::kCatmullRom, ResampleFilter::kMitchell,
                                    ResampleFilter::kLanczos3};
  const PixelSize sizes[] = {{40, 27}, {700, 5}, {1, 1}, {120, 90}};
  for (const Bytes& page : pages) {
    for (const ResampleFilter filter : filters) {
      for (const PixelSize size : sizes) {
        auto whole = decode_rgb(page, size);
        ASSERT_TRUE(whole.ok()) << whole.error();
        auto expected = resample(*whole, size.width, size.height, filter);
        ASSERT_TRUE(expected.ok()) << expected.error();
        auto streamed = decode_resampled(page, size, size, filter);
        ASSERT_TRUE(streamed.ok()) << streamed.error();
        EXPECT_EQ(streamed->pixels, expected->pixels)
            << whole->width << "x" << whole->height << " to " << size.width << "x" << size.height;
      }
    }
  }
}

// Far shrinks first average blocks of source pixels: a gradient must come out
// where it lay, whether or not the blocks divide the source evenly.
TEST(Resample, ShrinkingFarKeepsAGradientInPlace) {
  const ResampleFilter kernels[] = {ResampleFilter::kBilinear, ResampleFilter::kCatmullRom,
                                    ResampleFilter::kMitchell, ResampleFilter::kLanczos3};
  for (const std::uint32_t length : {4096u, 4000u, 1001u}) {
    const auto value_at = [&](double x) { return x * 255.0 / (length - 1); };
    RgbImage row{length, 1, {}};
    for (std::uint32_t x = 0; x < length; ++x) {
      row.pixels.insert(row.pixels.end(), 3, static_cast<std::uint8_t>(std::lround(value_at(x))));
    }
    const RgbImage column{1, length, row.pixels};
    for (const ResampleFilter filter : kernels) {
      const std::uint32_t out = 64;
      auto across = resample(row, out, 1, filter);
      auto down = resample(column, 1, out, filter);
      ASSERT_TRUE(across.ok() && down.ok());
      const double step = static_cast<double>(length) / out;
      for (std::uint32_t o = 3; o < out - 3; ++o) {  // away from the edges
        const double expected = value_at((o + 0.5) * step - 0.5);
        EXPECT_NEAR(across->pixels[o * 3], expected, 1.5)
            << length << " to " << out << ", filter " << static_cast<int>(filter) << ", " << o;
        EXPECT_EQ(down->pixels[o * 3], across->pixels[o * 3]);
      }
    }
  }
}

TEST(Resample, RefusesSidesNoJpegHolds) {
  const RgbImage page = solid(2, 2, 9);
  EXPECT_EQ(resample(page, 65501, 1, ResampleFilter::kLanczos3).error(),
            "resize: 65501x1 is too large to make (at most 65500 pixels a side)");
  EXPECT_EQ(resample(page, 1, 178956970, ResampleFilter::kBox).error(),
            "resize: 1x178956970 is too large to make (at most 65500 pixels a side)");
  auto widest = resample(page, 65500, 1, ResampleFilter::kBox);
  ASSERT_TRUE(widest.ok()) << widest.error();
  auto jpeg = encode_jpeg(*widest, 75);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  EXPECT_EQ(decode_for_test(*jpeg).width, 65500u);
  // Nor does the encoder write what no JPEG holds.
  const RgbImage wider = solid(65501, 1, 9);
  EXPECT_EQ(encode_jpeg(wider, 75).error(),
            "JPEG: 65501x1 is larger than a JPEG holds (at most 65500 pixels a side)");
  EXPECT_FALSE(encode_jpeg(RgbImage{1, 65501, wider.pixels}, 75).ok());
}

// The whole page made as RGB takes three bytes a pixel, whatever it stores:
// a grey page within the limit as one band but past it as three is refused
// whole (resized pages and thumbnails take its rows as they are decoded).
TEST(DecodeRgb, TheLimitCountsTheThreeBandsMade) {
  const Bytes grey = testing::black_page(13400, 13400, ".png");
  auto header = read_image_header(grey);
  ASSERT_TRUE(header.ok()) << header.error();
  EXPECT_EQ(header->width, 13400u);
  EXPECT_EQ(decode_rgb(grey).error(),
            "image too large: 13400x13400 needs more than 536870912 bytes to decode");
}

TEST(UnsharpMask, SharpensEdgesAboveTheThresholdOnly) {
  // Left half 100, right half 160, with a gentle ramp of 1 per row below.
  RgbImage image{40, 20, {}};
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const auto value = static_cast<std::uint8_t>(y < 10 ? (x < 20 ? 100 : 160) : 100 + x);
      image.pixels.insert(image.pixels.end(), 3, value);
    }
  }
  auto sharpened = unsharp_mask(image, 1.5f);
  ASSERT_TRUE(sharpened.ok()) << sharpened.error();
  const auto at = [&](const RgbImage& im, std::uint32_t x, std::uint32_t y) {
    return pixel_at(im, x, y).g;
  };
  EXPECT_LT(at(*sharpened, 19, 2), 100);  // the dark side of the edge darkens
  EXPECT_GT(at(*sharpened, 20, 2), 160);  // the light side lightens
  EXPECT_EQ(at(*sharpened, 5, 2), 100);   // flat areas stay
  EXPECT_EQ(at(*sharpened, 35, 2), 160);
  for (std::uint32_t x = 5; x < 35; ++x) {  // a ramp differs from its blur by < 2
    EXPECT_EQ(at(*sharpened, x, 17), at(image, x, 17)) << x;
  }
}

// A 0 × 0 request, the cache, the settings and sharpening through the page path.
class ResizedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    generation_ = open_image_book(
        tree_, {{"01.jpg", gradient_image(400, 300, 3, ".png")}, {"02.jpg", Bytes{'n', 'o'}}});
  }

  Result<Bytes> resized(std::uint32_t width, std::uint32_t height,
                        const ResizeOptions& options = {}) {
    return get_page_resized_task(0, width, height, [this, options] {
      ++settings_copies_;
      return options;
    });
  }

  TempTree tree_;
  std::uint64_t generation_ = 0;
  int settings_copies_ = 0;
};

TEST_F(ResizedPageTest, MakesTheExactSizeAndCachesItByTheRequest) {
  auto zero = resized(0, 0);
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_EQ(decode_for_test(*zero).width, 1u);
  EXPECT_EQ(decode_for_test(*zero).height, 1u);
  auto one = resized(1, 1);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(settings_copies_, 2);  // 0 × 0 and 1 × 1 are separate entries
  EXPECT_TRUE(resized_page_cache().contains(generation_, ResizedPageKey{0, 0, 0}));
  EXPECT_TRUE(resized_page_cache().contains(generation_, ResizedPageKey{0, 1, 1}));

  auto wide = resized(800, 100);
  ASSERT_TRUE(wide.ok());
  const RgbImage image = decode_for_test(*wide);
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 100u);
  // A repeat is answered from the cache with the same bytes, nothing decoded.
  auto again = resized(800, 100);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *wide);
  EXPECT_EQ(settings_copies_, 3);
  // Until the settings change.
  resized_page_cache().clear_for_new_settings();
  ASSERT_TRUE(resized(800, 100).ok());
  EXPECT_EQ(settings_copies_, 4);
}

TEST_F(ResizedPageTest, SharpensOnlyWithAPositiveStrength) {
  const ResizeOptions plain{false, "bilinear", "bilinear", 0.0f};
  const ResizeOptions sharp{false, "bilinear", "bilinear", 1.5f};
  const ResizeOptions not_a_number{false, "bilinear", "bilinear", std::nanf("")};
  const ResizeOptions negative{false, "bilinear", "bilinear", -1.0f};
  auto unsharpened = resized(200, 150, plain);
  ASSERT_TRUE(unsharpened.ok());
  resized_page_cache().clear_for_new_settings();
  auto sharpened = resized(200, 150, sharp);
  ASSERT_TRUE(sharpened.ok());
  EXPECT_NE(*sharpened, *unsharpened);
  for (const ResizeOptions& none : {not_a_number, negative}) {
    resized_page_cache().clear_for_new_settings();
    auto same = resized(200, 150, none);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(*same, *unsharpened);
  }
}

TEST_F(ResizedPageTest, ReportsFailuresAndStoresNothing) {
  auto undecodable = get_page_resized_task(1, 10, 10, [] { return ResizeOptions{}; });
  ASSERT_FALSE(undecodable.ok());
  EXPECT_EQ(undecodable.error(),
            "画像デコード失敗: VipsForeignLoad: buffer is not in a known format");
  EXPECT_EQ(get_page_resized_task(2, 10, 10, [] { return ResizeOptions{}; }).error(),
            "ページ番号が範囲外です");
  auto too_large = resized(60000, 60000);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().rfind("resize: ", 0), 0u);
  EXPECT_EQ(resized_page_cache().count(generation_), 0u);
}

// Sizes no JPEG holds are refused before the page is read: an index past the
// book's end gets the size's error, and the settings are never copied.
TEST_F(ResizedPageTest, RefusesSidesNoJpegHoldsBeforeReadingThePage) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
      {178956970, 1}, {10000001, 1}, {1, 10000001}, {1000000, 1}, {65501, 0}, {0, 65501}};
  for (const auto& [width, height] : sizes) {
    for (const std::uint64_t index : {0u, 7u}) {
      auto refused = get_page_resized_task(index, width, height, [this] {
        ++settings_copies_;
        return ResizeOptions{};
      });
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error(), "resize: " + std::to_string(std::max(width, 1u)) + "x" +
                                     std::to_string(std::max(height, 1u)) +
                                     " is too large to make (at most 65500 pixels a side)");
    }
  }
  EXPECT_EQ(settings_copies_, 0);
  auto widest = resized(65500, 1);
  ASSERT_TRUE(widest.ok()) << widest.error();
  EXPECT_EQ(decode_for_test(*widest).width, 65500u);
}

// One-band pages of every format that stores them, resized from rows as they
// are decoded (JPEG and WebP at a reduced scale).
TEST_F(ResizedPageTest, ResizesOneBandPagesOfEveryFormat) {
  TempTree tree;
  const char* formats[] = {".png", ".jpg", ".tif[bitdepth=1,compression=deflate,predictor=none]",
                           ".webp[lossless]"};
  BookPages pages;
  for (const char* format : formats) {
    pages.emplace_back(std::to_string(pages.size()) + ".png",
                       testing::black_page(3000, 2000, format));
  }
  open_image_book(tree, pages);
  for (std::uint64_t index = 0; index < pages.size(); ++index) {
    SCOPED_TRACE(formats[index]);
    auto jpeg = get_page_resized_task(index, 300, 200, [] { return ResizeOptions{}; });
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    const RgbImage image = decode_for_test(*jpeg);
    EXPECT_EQ(image.width, 300u);
    EXPECT_EQ(image.height, 200u);
    const testing::Rgb centre = pixel_at(image, 150, 100);
    // A 1-bit TIFF of zeros is white (0 is white in its photometric default).
    EXPECT_TRUE(centre.g < 8 || centre.g > 247) << centre.g;
  }
}

TEST_F(ResizedPageTest, AResultForAReplacedBookIsReturnedButNotStored) {
  TempTree next;
  std::uint64_t next_generation = 0;
  auto result = get_page_resized_task(0, 30, 30, [&] {
    next_generation = open_image_book(next, {{"a.png", gradient_image(8, 8, 3, ".png")}});
    return ResizeOptions{};
  });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(decode_for_test(*result).width, 30u);
  EXPECT_EQ(resized_page_cache().count(next_generation), 0u);
  EXPECT_EQ(resized_page_cache().count(generation_), 0u);
}

}  // namespace
}  // namespace kv
