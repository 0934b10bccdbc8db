#include "core/imaging/bmp_decoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Only the BMP reader is compiled in, reading from memory.
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "core/base/little_endian.h"

namespace kv {

namespace {

// The decoder reads lengths as int.
bool fits_decoder(std::span<const std::uint8_t> data) { return data.size() <= INT_MAX; }

Error bmp_error() {
  const char* reason = stbi_failure_reason();
  return Err(std::string("BMP: ") + (reason != nullptr ? reason : "corrupt image"));
}

// What the decoder reads from the header as it stores it: the signed sides
// that it does not check itself, and where the rows lie.
struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative for rows stored top-down
  std::uint32_t bits = 0;
  std::uint32_t pixels_at = 0;
};

constexpr std::size_t kCoreHeaderEnd = 14 + 12;  // the smallest header the decoder takes
constexpr std::size_t kInfoHeaderEnd = 14 + 40;

Result<BmpLayout> read_layout(std::span<const std::uint8_t> data) {
  if (data.size() < kCoreHeaderEnd) return Err("BMP: truncated header");
  BmpLayout layout;
  layout.pixels_at = load_u32(data, 10);
  if (load_u32(data, 14) == 12) {  // the oldest header: unsigned 16-bit sides
    layout.width = load_u16(data, 18);
    layout.height = load_u16(data, 20);
    layout.bits = load_u16(data, 24);
  } else {
    if (data.size() < kInfoHeaderEnd) return Err("BMP: truncated header");
    layout.width = static_cast<std::int32_t>(load_u32(data, 18));
    layout.height = static_cast<std::int32_t>(load_u32(data, 22));
    layout.bits = load_u16(data, 28);
  }
  // Only the height's sign means something (the row order); INT_MIN has no
  // positive counterpart.
  if (layout.width <= 0) return Err("BMP: invalid width " + std::to_string(layout.width));
  if (layout.height == 0 || layout.height == INT_MIN) {
    return Err("BMP: invalid height " + std::to_string(layout.height));
  }
  return layout;
}

// The decoder reads missing bytes as zeros, so a file shorter than its rows
// would decode to black rather than fail.
Status check_rows_present(std::span<const std::uint8_t> data, const BmpLayout& layout) {
  const auto width = static_cast<std::uint64_t>(layout.width);
  std::uint64_t line = 0;
  switch (layout.bits) {
    case 1:
      line = (width + 7) / 8;
      break;
    case 4:
      line = (width + 1) / 2;
      break;
    case 8:
    case 16:
    case 24:
    case 32:
      line = width * (layout.bits / 8);
      break;
    default:
      return {};  // the decoder refuses these itself
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(layout.height));
  const std::uint64_t end = layout.pixels_at + (line + 3) / 4 * 4 * (rows - 1) + line;
  if (end > data.size()) {
    return Err("BMP: truncated file: the pixels end at byte " + std::to_string(end) +
               " but the file has " + std::to_string(data.size()));
  }
  return {};
}

using StbPixels = std::unique_ptr<stbi_uc, void (*)(void*)>;

Result<StbPixels> load_rgb(std::span<const std::uint8_t> data, BmpHeader& header) {
  auto checked = read_bmp_header(data);
  if (!checked) return std::move(checked).take_error();
  auto layout = read_layout(data);
  if (Status present = check_rows_present(data, *layout); !present) {
    return std::move(present).take_error();
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  StbPixels pixels(stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width,
                                         &height, &channels, 3),
                   stbi_image_free);
  if (!pixels) return bmp_error();
  header =
      BmpHeader{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), channels};
  return pixels;
}

}  // namespace

bool looks_like_bmp(std::span<const std::uint8_t> data) {
  return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

Result<BmpHeader> read_bmp_header(std::span<const std::uint8_t> data) {
  if (!fits_decoder(data)) return Err("BMP: file too large");
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &width, &height,
                            &channels) == 0) {
    return bmp_error();
  }
  auto layout = read_layout(data);
  if (!layout) return std::move(layout).take_error();
  return BmpHeader{static_cast<std::uint32_t>(layout->width),
                   static_cast<std::uint32_t>(std::abs(layout->height)), channels};
}

Status decode_bmp_rows(std::span<const std::uint8_t> data,
                       const std::function<void(const std::uint8_t*)>& take_row) {
  BmpHeader header;
  auto pixels = load_rgb(data, header);
  if (!pixels) return std::move(pixels).take_error();
  const std::size_t stride = std::size_t{header.width} * 3;
  for (std::uint32_t y = 0; y < header.height; ++y) take_row(pixels->get() + stride * y);
  return {};
}

Result<RgbImage> decode_bmp(std::span<const std::uint8_t> data) {
  BmpHeader header;
  auto pixels = load_rgb(data, header);
  if (!pixels) return std::move(pixels).take_error();
  RgbImage image{header.width, header.height, {}};
  const std::size_t size = std::size_t{image.width} * image.height * 3;
  image.pixels.assign(pixels->get(), pixels->get() + size);
  return image;
}

}  // namespace kv
