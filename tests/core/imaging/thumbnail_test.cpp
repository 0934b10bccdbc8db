/*
 * Tests single-page imaging: the fit rule for thumbnail sizes, make_thumbnail turning page bytes
 * of each accepted format into a baseline RGB JPEG, header-only page dimensions, and the caching
 * done by page_thumbnail and thumbnail_from_bytes. Pages are built in code by the test_images
 * helpers, and the JPEGs produced are decoded back with decode_for_test to check sizes and
 * colours. Failures are checked by their common message prefix plus a fragment from the decoder.
 * The final test drives a local BookImageCache directly to show that inserts and lookups check
 * both the current book generation and a settings version.
 */
#include "core/imaging/thumbnail.h"

#include <gtest/gtest.h>

#include "core/imaging/page_dims.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/sources/book/current_book.h"
#include "tests/core/imaging/imaging_book.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::crc32_of;
using testing::decode_for_test;
using testing::gradient_image;
using testing::open_image_book;
using testing::pixel_at;
using testing::TempTree;

TEST(ThumbnailFit, FitsIntoTheBoxEnlargingSmallPages) {
  struct Case {
    std::uint32_t width, height, fit_width, fit_height;
  };
  // The longer side becomes 360, so small pages are enlarged, and the shorter side is rounded but
  // kept at least 1: 3000 × 10 gives 10 × 0.12 = 1.2 → 1, and 4294967295 × 1 gives a height that
  // would round to 0 but stays 1.
  const Case cases[] = {
      {100, 50, 360, 180},  {1000, 1500, 240, 360}, {3000, 10, 360, 1},
      {360, 360, 360, 360}, {1, 1, 360, 360},       {10, 3000, 1, 360},
      {720, 2, 360, 1},     {1800, 2700, 240, 360}, {4294967295u, 1, 360, 1},
  };
  for (const Case& c : cases) {
    const PixelSize size = fit_thumbnail_size(c.width, c.height);
    EXPECT_EQ(size.width, c.fit_width) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.fit_height) << c.width << "x" << c.height;
  }
  // 7 × 2: r = 360 / 7, 2 × r = 102.857 → 103. 720 × 5: r = 0.5, 5 × r = 2.5
  // → 3, a half rounded away from zero.
  EXPECT_EQ(fit_thumbnail_size(7, 2).height, 103u);
  EXPECT_EQ(fit_thumbnail_size(720, 5).height, 3u);
}

// Every format a page may come in, sized by the fit rule, as baseline RGB JPEG.
TEST(MakeThumbnail, FitsEveryFormatIntoTheBoxAsRgbJpeg) {
  struct Case {
    std::uint32_t width, height;
    int bands;
    const char* suffix;
    std::uint32_t fit_width, fit_height;
  };
  // For example, 640 × 480: r = 360 / 640 = 0.5625 and 480 × r = 270; grey and RGBA sources are in
  // the table too, so band conversion is covered.
  const Case cases[] = {
      {100, 50, 3, ".jpg", 360, 180},   {1000, 1500, 3, ".jpg", 240, 360},
      {3000, 10, 3, ".png", 360, 1},    {360, 360, 3, ".png", 360, 360},
      {300, 200, 1, ".png", 360, 240},  {200, 300, 4, ".png", 240, 360},
      {640, 480, 3, ".webp", 360, 270}, {64, 32, 4, ".gif", 360, 180},
      {96, 64, 3, ".avif", 360, 240},   {1600, 1200, 1, ".jpg", 360, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + c.suffix);
    auto jpeg = make_thumbnail(gradient_image(c.width, c.height, c.bands, c.suffix));
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    ASSERT_GE(jpeg->size(), 4u);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    // Baseline: a SOF0 marker, no progressive SOF2.
    const std::string text(jpeg->begin(), jpeg->end());
    EXPECT_NE(text.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(text.find("\xFF\xC2"), std::string::npos);
    const RgbImage image = decode_for_test(*jpeg);
    EXPECT_EQ(image.width, c.fit_width);
    EXPECT_EQ(image.height, c.fit_height);
    // Three bytes per pixel: one-band and four-band sources both come out as RGB.
    EXPECT_EQ(image.pixels.size(), std::size_t{image.width} * image.height * 3);
  }
}

TEST(MakeThumbnail, DropsAlphaKeepingTheStoredColour) {
  // A 40 × 40 page at alpha 0; its thumbnail is 360 × 360, so (180, 180) is the centre.
  auto jpeg = make_thumbnail(testing::transparent_png(40, 40, 200, 20, 40));
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  const testing::Rgb centre = pixel_at(decode_for_test(*jpeg), 180, 180);
  // The stored colour survives within JPEG loss, so alpha is dropped rather than composited over a
  // background colour.
  EXPECT_NEAR(centre.r, 200, 6);
  EXPECT_NEAR(centre.g, 20, 6);
  EXPECT_NEAR(centre.b, 40, 6);
}

TEST(MakeThumbnail, DecodesBmpPages) {
  // 30 × 20 is enlarged by 12 to 360 × 240; distinct channel values check that the BMP's stored
  // byte order is turned back into RGB.
  auto jpeg = make_thumbnail(testing::solid_bmp(30, 20, 10, 200, 90));
  ASSERT_TRUE(jpeg.ok()) << jpeg.error();
  const RgbImage image = decode_for_test(*jpeg);
  EXPECT_EQ(image.width, 360u);
  EXPECT_EQ(image.height, 240u);
  const testing::Rgb centre = pixel_at(image, 180, 120);
  EXPECT_NEAR(centre.r, 10, 6);
  EXPECT_NEAR(centre.g, 200, 6);
  EXPECT_NEAR(centre.b, 90, 6);
}

// Writes the value big-endian, the byte order of PNG chunk fields.
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A header claiming 30000 × 30000 RGBA: refused before a pixel is decoded.
Bytes huge_png_header() {
  Bytes png = gradient_image(4, 4, 4, ".png");
  // The PNG signature (8 bytes) plus the IHDR length and type (4 each) put the width at offset 16
  // and the height at 20; the CRC at 29 covers the type and the 13 data bytes, 17 bytes from
  // offset 12.
  put_be32(png, 16, 30000);
  put_be32(png, 20, 30000);
  put_be32(png, 29, crc32_of(png.data() + 12, 17));  // the IHDR chunk's CRC
  return png;
}

TEST(MakeThumbnail, ReportsPagesItCannotDecode) {
  Bytes truncated = gradient_image(800, 600, 3, ".jpg");
  truncated.resize(truncated.size() / 2);
  Bytes bad_bmp = testing::solid_bmp(8, 8, 1, 2, 3);
  // Offset 28 is the 14-byte file header plus 14 bytes into the info header.
  bad_bmp[28] = 7;  // bits per pixel
  // A binary PPM of 2 × 2 pixels followed by its 12 bytes of pixel data.
  const std::string ppm = "P6\n2 2\n255\n123456789012";
  struct Case {
    const char* what;
    Bytes page;
    const char* message_part;
  };
  // An empty fragment matches any message, so those cases check only the prefix.
  const Case cases[] = {
      {"truncated JPEG", truncated, ""},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not in a known format"},
      {"empty", Bytes{}, ""},
      // Only a loader the library does not trust would read this.
      {"PPM", Bytes(ppm.begin(), ppm.end()), "not in a known format"},
      {"BMP signature only", Bytes{'B', 'M'}, "BMP: "},
      {"damaged BMP", bad_bmp, "BMP: "},
      {"over the decode limit", huge_png_header(), "image too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto jpeg = make_thumbnail(c.page);
    ASSERT_FALSE(jpeg.ok());
    // rfind at position 0 tests that the message starts with the decode-failure prefix.
    EXPECT_EQ(jpeg.error().rfind("画像デコード失敗: ", 0), 0u) << jpeg.error();
    EXPECT_NE(jpeg.error().find(c.message_part), std::string::npos) << jpeg.error();
  }
}

TEST(PageDims, ComesFromTheHeaderWithTheGifFlag) {
  TempTree tree;
  // The sizes come from the headers: the 30000 × 30000 header that make_thumbnail refuses still
  // reports its declared size.
  open_image_book(tree, {{"01.jpg", gradient_image(1000, 1500, 3, ".jpg")},
                         {"02.jpg", gradient_image(64, 48, 3, ".png")},  // the content decides
                         {"03.gif", gradient_image(64, 32, 3, ".gif")},
                         {"04.webp", testing::animated_webp(40, 30, 3)},
                         {"05.avif", gradient_image(96, 64, 3, ".avif")},
                         {"06.bmp", testing::solid_bmp(30, 20, 1, 2, 3)},
                         {"07.png", Bytes{'n', 'o', 'p', 'e'}},
                         {"08.png", huge_png_header()}});
  struct Case {
    std::uint64_t index;
    std::uint32_t width, height;
    bool is_gif;
  };
  // The animated WebP reports one frame's 40 × 30, and only the GIF sets the flag; index 6 is left
  // to the check below.
  const Case cases[] = {{0, 1000, 1500, false},  {1, 64, 48, false}, {2, 64, 32, true},
                        {3, 40, 30, false},      {4, 96, 64, false}, {5, 30, 20, false},
                        {7, 30000, 30000, false}};
  for (const Case& c : cases) {
    auto dims = get_page_dims_task(c.index);
    ASSERT_TRUE(dims.ok()) << c.index << ": " << dims.error();
    EXPECT_EQ(dims->width, c.width) << c.index;
    EXPECT_EQ(dims->height, c.height) << c.index;
    EXPECT_EQ(dims->is_gif, c.is_gif) << c.index;
  }
  auto unknown = get_page_dims_task(6);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "VipsForeignLoad: buffer is not in a known format");
  // The book has eight pages, so index 8 is one past the end.
  EXPECT_EQ(get_page_dims_task(8).error(), "ページ番号が範囲外です");
}

TEST(PageThumbnail, CachesTheSharedBufferOfTheCurrentBook) {
  TempTree tree;
  const std::uint64_t generation =
      open_image_book(tree, {{"a.jpg", gradient_image(100, 50, 3, ".png")}, {"b.png", Bytes{'x'}}});
  auto first = page_thumbnail(0);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(decode_for_test(**first).width, 360u);
  // A hit is the stored buffer itself: no decoding, no copy.
  auto second = page_thumbnail(0);
  ASSERT_TRUE(second.ok());
  // Same pointer on the second call, and the same one stored in the cache.
  EXPECT_EQ(second->get(), first->get());
  EXPECT_EQ(thumbnail_cache().find(generation, 0).get(), first->get());

  auto failed = page_thumbnail(1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("画像デコード失敗: ", 0), 0u);
  EXPECT_EQ(page_thumbnail(2).error(), "ページ番号が範囲外です");
  // Only the good page is cached: the failed decode and the out-of-range index leave nothing
  // behind.
  EXPECT_EQ(thumbnail_cache().count(generation), 1u);
}

TEST(ThumbnailFromBytes, StoresOnceAndOnlyForTheCurrentBook) {
  TempTree tree;
  const std::uint64_t generation =
      open_image_book(tree, {{"a.png", gradient_image(20, 20, 3, ".png")}});
  const Bytes page = gradient_image(50, 100, 3, ".png");
  // A page that fails to decode leaves no entry; index 3 is stored even though this book has one
  // page, so the index is not checked here.
  thumbnail_from_bytes(generation, 3, Bytes{'b', 'a', 'd'});
  EXPECT_FALSE(thumbnail_cache().contains(generation, 3));
  thumbnail_from_bytes(generation, 3, page);
  const SharedBytes stored = thumbnail_cache().find(generation, 3);
  ASSERT_NE(stored, nullptr);
  // 50 × 100 is taller than wide, so the height becomes 360.
  EXPECT_EQ(decode_for_test(*stored).height, 360u);
  // Present already: nothing is decoded, the entry stays.
  thumbnail_from_bytes(generation, 3, gradient_image(10, 10, 3, ".png"));
  EXPECT_EQ(thumbnail_cache().find(generation, 3), stored);

  // Bytes of the previous book never reach the new book's cache.
  TempTree next;
  const std::uint64_t next_generation =
      open_image_book(next, {{"a.png", gradient_image(20, 20, 3, ".png")}});
  thumbnail_from_bytes(generation, 0, page);
  EXPECT_EQ(thumbnail_cache().count(next_generation), 0u);
}

TEST(BookImageCache, TestsGenerationAndSettingsUnderItsLock) {
  BookImageCache<std::uint64_t> cache;
  TempTree tree;
  const std::uint64_t old_generation =
      open_image_book(tree, {{"a.png", gradient_image(4, 4, 3, ".png")}});
  // A local cache rather than the process one; the arguments are generation, settings version,
  // page index and bytes.
  cache.insert(old_generation, 0, 0, share_bytes(Bytes{1}));
  TempTree next;
  const std::uint64_t generation =
      open_image_book(next, {{"a.png", gradient_image(4, 4, 3, ".png")}});
  // Before the open empties it, the old book's entry is not served to the new one.
  EXPECT_EQ(cache.find(generation, 0), nullptr);
  EXPECT_EQ(cache.count(generation), 0u);
  // An insert for the replaced book is refused.
  cache.insert(old_generation, 0, 5, share_bytes(Bytes{2}));
  EXPECT_EQ(cache.find(old_generation, 5), nullptr);
  // Work begun before a settings change is not stored after it.
  const std::uint64_t version = cache.settings_version();
  cache.insert(generation, version, 1, share_bytes(Bytes{3}));
  cache.clear_for_new_settings();
  EXPECT_EQ(cache.find(generation, 1), nullptr);
  // A stale version is refused even though the generation is current.
  cache.insert(generation, version, 2, share_bytes(Bytes{4}));
  EXPECT_FALSE(cache.contains(generation, 2));
  cache.insert(generation, cache.settings_version(), 2, share_bytes(Bytes{4}));
  EXPECT_TRUE(cache.contains(generation, 2));
}

}  // namespace
}  // namespace kv
