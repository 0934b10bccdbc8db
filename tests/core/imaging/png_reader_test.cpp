/*
 * Builds PNG files byte by byte to check two things about decode_png_resampled: when it accepts a
 * page, it gives exactly the pixels that decode_rgb followed by a box resample gives, and it
 * returns nothing for layouts and damage it does not take. PngSpec describes a page, and raw_rows
 * makes its filtered scanlines. zlib_stored wraps those rows in an uncompressed zlib stream.
 * make_png lays out the signature, IHDR, optional tEXt, PLTE and tRNS, the IDAT chunks and IEND,
 * each with its CRC from crc32_of. Tests can pass their own rows to make_png to build streams
 * whose length disagrees with the header.
 */
#include "core/imaging/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/imaging/page_decoder.h"
#include "core/imaging/thumbnail.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::crc32_of;

// Writes the most significant byte first, which is how PNG lengths, CRCs, IHDR sizes and the zlib
// checksum are stored.
void append_be32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (24 - 8 * i)));
}

void append_chunk(Bytes& png, const char* type, const Bytes& body) {
  append_be32(png, static_cast<std::uint32_t>(body.size()));
  // The CRC covers the four type bytes and the body but not the length, so start marks the first
  // type byte.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  append_be32(png, crc32_of(png.data() + start, png.size() - start));
}

// A zlib stream of stored blocks: the rows go in as they are.
Bytes zlib_stored(const Bytes& data) {
  // The two bytes are a zlib header with no preset dictionary, and every block after it is stored,
  // so the rows appear in the stream uncompressed.
  Bytes out{0x78, 0x01};
  std::size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes, so longer data is split. The do-while still writes
    // one final empty block when data is empty.
    const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
    // This is the block header byte: bit 0 marks the last block, and the type bits stay zero for a
    // stored block.
    out.push_back(at + n == data.size() ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // LEN is followed by NLEN, its ones' complement, and both are little-endian.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), data.data() + at, data.data() + at + n);
    at += n;
  } while (at < data.size());
  // This is the Adler-32 of the uncompressed bytes, taken modulo 65521 and appended big-endian
  // with b in the high half.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  append_be32(out, (b << 16) | a);
  return out;
}

// A page to build. The defaults are a 5 × 7 RGB page of 8-bit samples, not interlaced, in one
// IDAT, with no extra chunks.
struct PngSpec {
  std::uint32_t width = 5, height = 7;
  std::uint8_t colour_type = 2;
  std::uint8_t bit_depth = 8;
  std::uint8_t interlace = 0;
  int palette_entries = 0;  // PLTE written when non-zero
  Bytes trns;               // tRNS written when non-empty
  bool text_chunk = false;  // an ancillary chunk before the pixels
  int filter = -1;          // every row's filter byte; -1 cycles through 0..4
  int idat_parts = 1;       // the zlib stream split over this many IDAT chunks
  int levels = 256;         // samples below this (and below palette_entries)
};

// Gives the samples per pixel for each colour type: 2 (RGB) gives 3, 4 (grey and alpha) gives 2,
// and 6 (RGBA) gives 4. Grey and palette pages have one.
int channels(std::uint8_t colour_type) {
  return colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
}

// Ties go to a, then b, then c, the order PNG's Paeth filter fixes. With few levels, equal
// distances are frequent.
std::uint8_t paeth_predictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The rows with their filter bytes, each row filtered as its filter byte says
// (an unknown filter leaves the row as it is). The samples are arbitrary below
// `levels`: few levels make Paeth's ties common.
Bytes raw_rows(const PngSpec& spec) {
  // The number of bytes a row holds after its filter byte. For example, a 4-wide grey row at depth
  // 4 takes 4 × 1 × 4 / 8 = 2.
  const std::size_t row_bytes =
      std::size_t{spec.width} * channels(spec.colour_type) * spec.bit_depth / 8;
  // The filters look back one whole pixel, and always at least one byte, so 16-bit RGB looks back
  // 6 bytes and sub-byte depths look back 1.
  const std::size_t bpp = std::max<std::size_t>(1, channels(spec.colour_type) * spec.bit_depth / 8);
  // A palette page's indices stay below its entry count, so each one names a real colour. The
  // past-palette case overwrites one sample afterwards.
  const int levels =
      spec.palette_entries != 0 ? std::min(spec.levels, spec.palette_entries) : spec.levels;
  Bytes rows;
  Bytes above(row_bytes, 0), row(row_bytes);
  // A fixed linear congruential generator seeded from the spec, so each spec gives the same
  // samples on every run.
  std::uint32_t seed = spec.width * 131 + spec.height * 7 + spec.colour_type;
  for (std::uint32_t y = 0; y < spec.height; ++y) {
    for (std::uint8_t& value : row) {
      seed = seed * 1103515245u + 12345u;
      value = static_cast<std::uint8_t>((seed >> 16) % levels);
    }
    // With the default of -1, rows 0 to 4 use None, Sub, Up, Average and Paeth in turn, and row 5
    // starts the cycle again.
    const int filter = spec.filter >= 0 ? spec.filter : static_cast<int>(y % 5);
    rows.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // a is the byte one pixel to the left, b the byte above and c the byte above-left. Each is
      // zero off the left edge, and b and c are zero in row 0 because above starts zeroed.
      const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth_predictor(a, b, c)
                                          : 0;
      // The unsigned subtraction wraps modulo 256, which the decoder's addition undoes.
      rows.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
    // Prediction uses the unfiltered previous row, not the filtered bytes just written.
    above = row;
  }
  return rows;
}

Bytes make_png(const PngSpec& spec, const Bytes& rows) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  append_be32(ihdr, spec.width);
  append_be32(ihdr, spec.height);
  // IHDR ends with the bit depth, colour type, compression 0, filter method 0 and the interlace
  // flag, making 13 bytes in all.
  ihdr.insert(ihdr.end(), {spec.bit_depth, spec.colour_type, 0, 0, spec.interlace});
  append_chunk(png, "IHDR", ihdr);
  if (spec.text_chunk) append_chunk(png, "tEXt", Bytes{'a', 0, 'b'});
  if (spec.palette_entries != 0) {
    Bytes plte;
    for (int i = 0; i < spec.palette_entries; ++i)
      plte.insert(plte.end(), {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 7)});
    append_chunk(png, "PLTE", plte);
  }
  // PLTE goes before tRNS, and both go before IDAT, which is the order PNG requires.
  if (!spec.trns.empty()) append_chunk(png, "tRNS", spec.trns);
  const Bytes stream = zlib_stored(rows);
  // The +1 keeps the chunk count at idat_parts or fewer. For example, a 100-byte stream over 3
  // parts gives parts of 34, 34 and 32 bytes.
  const std::size_t part = stream.size() / spec.idat_parts + 1;
  for (std::size_t at = 0; at < stream.size(); at += part) {
    append_chunk(png, "IDAT",
                 Bytes(stream.data() + at, stream.data() + std::min(stream.size(), at + part)));
  }
  append_chunk(png, "IEND", {});
  return png;
}

// Builds the page with generated rows that match its header.
Bytes make_png(const PngSpec& spec) { return make_png(spec, raw_rows(spec)); }

// What the library path makes of the page at that size.
RgbImage library_result(const Bytes& png, std::uint32_t width, std::uint32_t height) {
  // A failure is recorded, but an empty image is still returned, so the caller's comparison fails
  // instead of dereferencing an error.
  auto decoded = decode_rgb(png);
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  if (!decoded) return {};
  auto resampled = resample(*decoded, width, height, ResampleFilter::kBox);
  EXPECT_TRUE(resampled.ok());
  return resampled.ok() ? std::move(*resampled) : RgbImage{};
}

void expect_same_as_library(const Bytes& png, std::uint32_t width, std::uint32_t height) {
  // Checks three sizes: the page's own, the thumbnail fit, and one that enlarges the width while
  // shrinking the height, so 9 × 11 is also checked at 19 × 6.
  for (const PixelSize size : {PixelSize{width, height}, fit_thumbnail_size(width, height),
                               PixelSize{width * 2 + 1, height / 2 + 1}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    auto ours = decode_png_resampled(png, size.width, size.height, ResampleFilter::kBox);
    ASSERT_TRUE(ours.has_value());
    const RgbImage expected = library_result(png, size.width, size.height);
    EXPECT_EQ(ours->width, expected.width);
    EXPECT_EQ(ours->height, expected.height);
    // The pixels must match byte for byte, with no tolerance.
    EXPECT_TRUE(ours->pixels == expected.pixels);
  }
}

TEST(PngReader, GivesTheLibrarysPixelsForEveryCommonLayout) {
  struct Case {
    const char* what;
    PngSpec spec;
  };
  // Designated initializers must follow PngSpec's member order. A tRNS body holds one 16-bit grey
  // value, three 16-bit RGB samples, or one alpha byte per palette entry.
  const Case cases[] = {
      {"grey", {.width = 9, .height = 11, .colour_type = 0}},
      {"grey, odd width 1", {.width = 1, .height = 6, .colour_type = 0}},
      {"grey with tRNS", {.width = 7, .colour_type = 0, .trns = {0, 5}}},
      {"RGB", {.width = 13, .height = 10, .colour_type = 2}},
      {"RGB with tRNS and a text chunk",
       {.width = 3, .colour_type = 2, .trns = {0, 1, 0, 2, 0, 3}, .text_chunk = true}},
      {"RGB of few levels, Paeth only",
       {.width = 60, .height = 40, .colour_type = 2, .filter = 4, .levels = 6}},
      {"RGB over three IDAT chunks", {.width = 31, .height = 17, .idat_parts = 3}},
      {"palette of 256", {.width = 11, .height = 9, .colour_type = 3, .palette_entries = 256}},
      {"palette of 16", {.width = 5, .colour_type = 3, .palette_entries = 16}},
      {"palette with tRNS",
       {.width = 6, .colour_type = 3, .palette_entries = 256, .trns = {0, 128, 255}}},
      {"grey with alpha", {.width = 15, .height = 8, .colour_type = 4}},
      {"RGBA", {.width = 17, .height = 12, .colour_type = 6}},
      {"RGBA, one row", {.width = 4, .height = 1, .colour_type = 6}},
      {"16-bit grey", {.width = 9, .height = 6, .colour_type = 0, .bit_depth = 16}},
      {"16-bit RGB with tRNS",
       {.width = 7, .colour_type = 2, .bit_depth = 16, .trns = {1, 2, 3, 4, 5, 6}}},
      {"16-bit grey with alpha", {.width = 5, .colour_type = 4, .bit_depth = 16}},
      {"16-bit RGBA", {.width = 11, .height = 9, .colour_type = 6, .bit_depth = 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_as_library(make_png(c.spec), c.spec.width, c.spec.height);
  }
}

// Pages the library's own encoder made, with its real compression and filters.
TEST(PngReader, GivesTheLibrarysPixelsForLibraryEncodedPages) {
  // One, three and four bands give grey, RGB and RGBA pages.
  for (int bands : {1, 3, 4}) {
    SCOPED_TRACE(bands);
    expect_same_as_library(testing::gradient_image(301, 203, bands, ".png"), 301, 203);
  }
  // An all-transparent page, whose colour bands the two paths must treat alike.
  expect_same_as_library(testing::transparent_png(40, 30, 200, 20, 40), 40, 30);
}

// Both helpers take their input by value, so good stays intact for the next case.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Everything it does not take it leaves to the library, damage included, so
// the library's result and messages stay what they were.
TEST(PngReader, LeavesEveryOtherPageToTheLibrary) {
  const Bytes good = make_png({.width = 20, .height = 10});
  // The first IDAT's body starts after the signature, IHDR and its header.
  const std::size_t idat_body = 8 + 25 + 8;
  Bytes extra_rows = raw_rows({.width = 20, .height = 11});
  Bytes short_rows = raw_rows({.width = 20, .height = 9});
  const Bytes long_stream = make_png({.width = 20, .height = 10}, extra_rows);
  const Bytes short_stream = make_png({.width = 20, .height = 10}, short_rows);
  // IEND has an empty body, so its length, type and CRC are the last 12 bytes.
  Bytes no_iend = cut(good, good.size() - 12);
  const PngSpec two_colours{.width = 8, .height = 3, .colour_type = 3, .palette_entries = 2};
  Bytes past_rows = raw_rows(two_colours);
  // Row 0's filter byte is at index 0, so index 5 is the pixel at x = 4. The value 2 lies past a
  // palette whose entries are 0 and 1.
  past_rows[5] = 2;  // row 0 is written unfiltered
  const Bytes past_palette = make_png(two_colours, past_rows);
  struct Case {
    const char* what;
    Bytes png;
  };
  const Case cases[] = {
      {"16-bit palette",
       make_png({.width = 4, .colour_type = 3, .bit_depth = 16, .palette_entries = 4})},
      {"bit depth 4", make_png({.width = 4, .height = 3, .colour_type = 0, .bit_depth = 4})},
      {"interlaced", make_png({.width = 4, .height = 3, .interlace = 1})},
      {"palette without PLTE", make_png({.width = 4, .height = 3, .colour_type = 3})},
      {"palette index past the palette", past_palette},
      {"unknown filter type", make_png({.width = 4, .height = 3, .filter = 5})},
      {"IDAT CRC wrong", with_byte(good, idat_body + 3, good[idat_body + 3] ^ 1)},
      {"text chunk CRC wrong", with_byte(make_png({.text_chunk = true}), 33 + 8 + 1, 'c')},
      {"truncated in the pixels", cut(good, idat_body + 40)},
      {"no IEND", no_iend},
      {"stream longer than the rows", long_stream},
      {"stream shorter than the rows", short_stream},
      {"not a PNG", Bytes{'h', 'e', 'l', 'l', 'o'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A declined page gives an empty result. The 4 × 4 size is only there to make a request.
    EXPECT_FALSE(decode_png_resampled(c.png, 4, 4, ResampleFilter::kBox).has_value());
  }
}

}  // namespace
}  // namespace kv
