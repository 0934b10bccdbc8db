/*
 * Makes the image bytes that the imaging tests feed in, and reads results back. Most images are
 * built as raw 8-bit pixels, or as a libvips black image, and encoded through libvips by file
 * suffix; the suffix may carry saver options in brackets. BMPs are instead written one header
 * field at a time. decode_for_test turns any encoded result back into packed pixels for pixel_at,
 * and crc32_of serves tests that assemble PNG chunks themselves. Each function here that uses
 * libvips calls ensure_vips first.
 */
#include "tests/core/imaging/test_images.h"

#include <vips/vips8>

#include "core/imaging/vips_runtime.h"

namespace kv::testing {

namespace {

using vips::VImage;

// write_to_buffer returns memory that libvips allocates through GLib, so it is copied into Bytes
// and released with g_free.
Bytes save(const VImage& image, const std::string& suffix) {
  void* data = nullptr;
  std::size_t size = 0;
  image.write_to_buffer(suffix.c_str(), &data, &size);
  Bytes bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  g_free(data);
  return bytes;
}

// The copying constructor lets the pixel buffer, often a temporary, be freed once this returns.
VImage from_pixels(const Bytes& pixels, std::uint32_t width, std::uint32_t height, int bands) {
  return VImage(vips_image_new_from_memory_copy(pixels.data(), pixels.size(),
                                                static_cast<int>(width), static_cast<int>(height),
                                                bands, VIPS_FORMAT_UCHAR));
}

// Each sample is (x·7 + y·3 + band·60) mod 256, so x = 1, y = 2 and band 1 give 73. A fourth band
// is opaque alpha.
Bytes gradient_pixels(std::uint32_t width, std::uint32_t height, int bands) {
  Bytes pixels;
  pixels.reserve(std::size_t{width} * height * bands);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int band = 0; band < bands; ++band) {
        const bool alpha = bands == 4 && band == 3;
        pixels.push_back(alpha ? 255
                               : static_cast<std::uint8_t>((x * 7 + y * 3 + band * 60) % 256));
      }
    }
  }
  return pixels;
}

}  // namespace

Bytes gradient_image(std::uint32_t width, std::uint32_t height, int bands,
                     const std::string& suffix) {
  ensure_vips();
  VImage image = from_pixels(gradient_pixels(width, height, bands), width, height, bands);
  // Marked black-and-white so that a single band is saved as grey.
  if (bands == 1)
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
  return save(image, suffix);
}

Bytes transparent_png(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b) {
  ensure_vips();
  Bytes pixels;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    pixels.insert(pixels.end(), {r, g, b, 0});
  return save(from_pixels(pixels, width, height, 4), ".png");
}

Bytes animated_webp(std::uint32_t width, std::uint32_t height, int frames) {
  ensure_vips();
  // The frames are stacked into one tall strip, and page-height tells the saver where each frame
  // ends. The copy gives the metadata its own image to be set on.
  VImage strip =
      from_pixels(gradient_pixels(width, height * frames, 3), width, height * frames, 3).copy();
  strip.set("page-height", static_cast<int>(height));
  return save(strip, ".webp");
}

Bytes solid_bmp(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                std::uint8_t b) {
  // BMP rows are padded to a multiple of four bytes, so width 33 gives 99 bytes of pixels in a
  // 100-byte row.
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  Bytes rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    // BMP stores each pixel blue first.
    for (std::uint32_t x = 0; x < width; ++x) rows.insert(rows.end(), {b, g, r});
    rows.insert(rows.end(), row - width * 3, 0);
  }
  // At 24 bits a pixel, no palette is written.
  return bmp_file(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24, {},
                  rows);
}

Bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& palette,
               const Bytes& rows) {
  Bytes bmp;
  auto u16 = [&](std::uint32_t v) {
    bmp.insert(bmp.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // The pixel rows start after the 14-byte file header, the 40-byte info header and the palette.
  const auto offset = static_cast<std::uint32_t>(54 + palette.size());
  bmp.insert(bmp.end(), {'B', 'M'});
  u32(offset + static_cast<std::uint32_t>(rows.size()));
  u32(0);
  u32(offset);
  u32(40);  // BITMAPINFOHEADER
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(bits);
  // Compression is none. The two 2835 values below are the resolution in pixels per metre, and the
  // last two colour counts are left at zero.
  u32(0);
  u32(static_cast<std::uint32_t>(rows.size()));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  bmp.insert(bmp.end(), palette.begin(), palette.end());
  bmp.insert(bmp.end(), rows.begin(), rows.end());
  return bmp;
}

Bytes black_page(std::uint32_t width, std::uint32_t height, const std::string& format) {
  ensure_vips();
  // The cast keeps one 8-bit band of zeros, tagged black-and-white like the grey gradients.
  VImage black = VImage::black(static_cast<int>(width), static_cast<int>(height))
                     .cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
  return save(black, format);
}

std::string base64_of(const Bytes& bytes) {
  // The encoded string is allocated by GLib, so it is copied and then freed.
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string copy(text);
  g_free(text);
  return copy;
}

RgbImage decode_for_test(const Bytes& image) {
  ensure_vips();
  // No loader options are passed, and the bands come out as decoded, so pixel_at's three-byte
  // stride fits only three-band results.
  VImage decoded = VImage::new_from_buffer(image.data(), image.size(), "");
  std::size_t size = 0;
  void* memory = decoded.write_to_memory(&size);
  RgbImage rgb{
      static_cast<std::uint32_t>(decoded.width()), static_cast<std::uint32_t>(decoded.height()),
      Bytes(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size)};
  g_free(memory);
  return rgb;
}

Rgb pixel_at(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  // Using size_t keeps y × width from overflowing 32 bits. The caller keeps x and y inside the
  // image.
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
  return Rgb{p[0], p[1], p[2]};
}

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
  // This is the reflected CRC-32 used by PNG and zlib: the register starts as all ones and the
  // result is complemented.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only in that case.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace kv::testing
