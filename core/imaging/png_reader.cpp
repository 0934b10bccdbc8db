#include "core/imaging/png_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/imaging/decode_limit.h"

namespace kv {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The library refuses sides past this (its default user limit), so we do too.
constexpr std::uint32_t kMaxSide = 1000000;

// No Deflate stream expands by more than this (a 258-byte match in 2 bits):
// a larger claim is a false header, not worth allocating for.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

enum ColourType : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool is_type(const std::uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int channels_of(std::uint8_t colour_type) {
  switch (colour_type) {
    case kGrey:
    case kPalette:
      return 1;
    case kGreyAlpha:
      return 2;
    case kRgb:
      return 3;
    case kRgba:
      return 4;
    default:
      return 0;
  }
}

// What the chunks say, once every one of them was found sound.
struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colour_type = 0;
  std::size_t sample_bytes = 1;  // 2 for 16-bit samples
  std::array<std::uint8_t, std::size_t{256} * 3> palette{};
  std::uint32_t palette_entries = 0;
  std::vector<std::span<const std::uint8_t>> idat;
  std::uint64_t idat_bytes = 0;
};

bool read_ihdr(std::span<const std::uint8_t> body, PngLayout& layout) {
  if (body.size() != 13) return false;
  layout.width = be32(body.data());
  layout.height = be32(body.data() + 4);
  layout.colour_type = body[9];
  const std::uint8_t depth = body[8];
  layout.sample_bytes = depth == 16 ? 2 : 1;
  const bool plain = (depth == 8 || (depth == 16 && layout.colour_type != kPalette)) &&
                     body[10] == 0 && body[11] == 0 && body[12] == 0;
  return plain && channels_of(layout.colour_type) != 0 && layout.width != 0 && layout.height != 0 &&
         layout.width <= kMaxSide && layout.height <= kMaxSide;
}

bool read_trns(std::span<const std::uint8_t> body, const PngLayout& layout) {
  switch (layout.colour_type) {
    case kGrey:
      return body.size() == 2;
    case kRgb:
      return body.size() == 6;
    case kPalette:
      return layout.palette_entries != 0 && body.size() <= layout.palette_entries;
    default:
      return false;
  }
}

// The chunks in the strict order a sound file has them, every CRC right; any
// doubt and the page is left to the library.
std::optional<PngLayout> read_layout(std::span<const std::uint8_t> data) {
  if (!looks_like_png(data)) return std::nullopt;
  PngLayout layout;
  std::size_t at = kSignature.size();
  bool seen_ihdr = false, seen_plte = false, seen_trns = false, idat_ended = false;
  for (;;) {
    if (data.size() - at < 12) return std::nullopt;
    const std::uint32_t length = be32(data.data() + at);
    if (length > 0x7FFFFFFFu || data.size() - at - 12 < length) return std::nullopt;
    const std::uint8_t* type = data.data() + at + 4;
    if (!std::all_of(type, type + 4, is_letter)) return std::nullopt;
    const std::span<const std::uint8_t> body = data.subspan(at + 8, length);
    if (libdeflate_crc32(0, type, std::size_t{length} + 4) != be32(body.data() + length)) {
      return std::nullopt;
    }
    at += std::size_t{length} + 12;
    if (!seen_ihdr) {
      if (!is_type(type, "IHDR") || !read_ihdr(body, layout)) return std::nullopt;
      seen_ihdr = true;
      continue;
    }
    const bool is_idat = is_type(type, "IDAT");
    if (!layout.idat.empty() && !is_idat) idat_ended = true;
    if (is_idat) {
      if (idat_ended || (layout.colour_type == kPalette && !seen_plte)) return std::nullopt;
      layout.idat.push_back(body);
      layout.idat_bytes += length;
    } else if (is_type(type, "IEND")) {
      if (length != 0 || layout.idat.empty()) return std::nullopt;
      return layout;
    } else if (is_type(type, "PLTE")) {
      if (layout.colour_type != kPalette || seen_plte || !layout.idat.empty() || length == 0 ||
          length % 3 != 0 || length > layout.palette.size()) {
        return std::nullopt;
      }
      std::copy(body.begin(), body.end(), layout.palette.begin());
      layout.palette_entries = length / 3;
      seen_plte = true;
    } else if (is_type(type, "tRNS")) {
      if (seen_trns || !layout.idat.empty() || !read_trns(body, layout)) return std::nullopt;
      seen_trns = true;
    } else if ((type[0] & 0x20) == 0) {
      return std::nullopt;  // an unknown critical chunk, or a second IHDR
    }
  }
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

// The zlib stream of the IDAT chunks inflated to exactly `size` bytes, the
// stream ending exactly with the last chunk.
std::unique_ptr<std::uint8_t[]> inflate_rows(const PngLayout& layout, std::size_t size) {
  Bytes joined;
  std::span<const std::uint8_t> stream = layout.idat.front();
  if (layout.idat.size() > 1) {
    joined.reserve(layout.idat_bytes);
    for (std::span<const std::uint8_t> part : layout.idat)
      joined.insert(joined.end(), part.begin(), part.end());
    stream = joined;
  }
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return nullptr;
  // Every byte is written by the inflation, or the rows are not used.
  auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  std::size_t consumed = 0;
  if (libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), rows.get(),
                                    size, &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
      consumed != stream.size()) {
    return nullptr;
  }
  return rows;
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row's filter in place; `above` is the row before it, already
// unfiltered (zeros for the first). False for an unknown filter type.
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size,
              std::size_t bpp) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = bpp; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bpp; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + above[i] / 2);
      for (std::size_t i = bpp; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - bpp] + above[i]) / 2);
      return true;
    case 4:
      for (std::size_t i = 0; i < bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      for (std::size_t i = bpp; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
      return true;
    default:
      return false;
  }
}

// One unfiltered row as RGB, as the library path makes it: grey repeated,
// palette entries looked up, alpha dropped, 16-bit samples cut to their high
// byte (the first: PNG is big-endian). False for a palette index past the
// palette's end.
template <std::size_t kSampleBytes>
bool to_rgb_row(const PngLayout& layout, const std::uint8_t* row, std::uint8_t* rgb) {
  const std::size_t width = layout.width;
  const std::size_t pixel =
      static_cast<std::size_t>(channels_of(layout.colour_type)) * kSampleBytes;
  switch (layout.colour_type) {
    case kGrey:
    case kGreyAlpha:
      for (std::size_t x = 0; x < width; ++x) std::memset(rgb + x * 3, row[x * pixel], 3);
      return true;
    case kRgb:
    case kRgba:
      for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t c = 0; c < 3; ++c) rgb[x * 3 + c] = row[x * pixel + c * kSampleBytes];
      }
      return true;
    case kPalette: {
      std::uint8_t highest = 0;
      for (std::size_t x = 0; x < width; ++x) {
        highest = std::max(highest, row[x]);
        std::memcpy(rgb + x * 3, layout.palette.data() + std::size_t{row[x]} * 3, 3);
      }
      return highest < layout.palette_entries;
    }
    default:
      return false;
  }
}

}  // namespace

bool looks_like_png(std::span<const std::uint8_t> data) {
  return data.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), data.begin());
}

std::optional<RgbImage> decode_png_resampled(std::span<const std::uint8_t> data,
                                             std::uint32_t width, std::uint32_t height,
                                             ResampleFilter filter) {
  auto layout = read_layout(data);
  if (!layout) return std::nullopt;
  // Each side is at most 10^6, so none of these overflow. Pages near the limit
  // are left to the library, which applies it exactly.
  const std::size_t bpp =
      static_cast<std::size_t>(channels_of(layout->colour_type)) * layout->sample_bytes;
  const std::uint64_t row_bytes = std::uint64_t{layout->width} * bpp;
  const std::uint64_t raw_bytes = (row_bytes + 1) * layout->height;
  if (std::uint64_t{layout->width} * layout->height * 4 * layout->sample_bytes > kMaxDecodedBytes ||
      raw_bytes > kMaxDecodedBytes || raw_bytes > (layout->idat_bytes + 1) * kMaxDeflateRatio) {
    return std::nullopt;
  }
  auto resampler = RowResampler::create(layout->width, layout->height, width, height, filter);
  if (!resampler) return std::nullopt;
  auto rows = inflate_rows(*layout, static_cast<std::size_t>(raw_bytes));
  if (!rows) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(row_bytes) + 1;
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(row_bytes), 0);
  Bytes rgb(std::size_t{layout->width} * 3);
  const std::uint8_t* above = zeros.data();
  for (std::uint32_t y = 0; y < layout->height; ++y) {
    std::uint8_t* row = rows.get() + stride * y;
    std::uint8_t* pixels = row + 1;
    if (!unfilter(row[0], pixels, above, static_cast<std::size_t>(row_bytes), bpp)) {
      return std::nullopt;
    }
    if (layout->colour_type == kRgb && layout->sample_bytes == 1) {
      resampler->push_row(pixels);
    } else {
      const bool converted = layout->sample_bytes == 1 ? to_rgb_row<1>(*layout, pixels, rgb.data())
                                                       : to_rgb_row<2>(*layout, pixels, rgb.data());
      if (!converted) return std::nullopt;
      resampler->push_row(rgb.data());
    }
    above = pixels;
  }
  return std::move(*resampler).take();
}

}  // namespace kv
