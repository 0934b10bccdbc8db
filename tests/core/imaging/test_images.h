// Page images made in code for the imaging tests, and a way to look at the
// JPEGs the imaging code makes.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/bytes.h"
#include "core/imaging/rgb_image.h"

namespace kv::testing {

// A gradient of `bands` 8-bit bands (1 grey, 3 RGB, 4 RGBA opaque) encoded by
// its file suffix (".png", ".jpg", ".webp", ".gif", ".avif", ".tif").
Bytes gradient_image(std::uint32_t width, std::uint32_t height, int bands,
                     const std::string& suffix);

// RGBA PNG whose every pixel is fully transparent over the colour (r, g, b).
Bytes transparent_png(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b);

// An animated WebP of `frames` frames of width × height.
Bytes animated_webp(std::uint32_t width, std::uint32_t height, int frames);

// A 24-bit BMP written by hand, every pixel (r, g, b).
Bytes solid_bmp(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                std::uint8_t b);

// A BMP with a BITMAPINFOHEADER written as given: signed sides (a negative
// height stores the rows top-down), `bits` per pixel, the palette's BGRX
// entries and the stored rows, which may be fewer than the header declares.
Bytes bmp_file(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& palette,
               const Bytes& rows);

// A black page of one band made by the image library, streamed as it is
// encoded, so that large pages cost little memory to make; `format` is a
// suffix with the saver's options ("page.tif[bitdepth=1]").
Bytes black_page(std::uint32_t width, std::uint32_t height, const std::string& format);

// The CRC-32 that PNG chunks carry.
std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size);

// Standard padded Base64, as the records keep thumbnails and the add
// commands take them.
std::string base64_of(const Bytes& bytes);

// Decodes image bytes (a JPEG the code made) to RGB for checks.
RgbImage decode_for_test(const Bytes& image);

// The RGB of pixel (x, y).
struct Rgb {
  int r, g, b;
};
Rgb pixel_at(const RgbImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace kv::testing
