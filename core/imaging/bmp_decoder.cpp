#include "core/imaging/bmp_decoder.h"

#include <climits>
#include <cstring>
#include <memory>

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

namespace kv {

namespace {

// The decoder reads lengths as int.
bool fits_decoder(std::span<const std::uint8_t> data) { return data.size() <= INT_MAX; }

Error bmp_error() {
  const char* reason = stbi_failure_reason();
  return Err(std::string("BMP: ") + (reason != nullptr ? reason : "corrupt image"));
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
  return BmpHeader{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), channels};
}

Result<RgbImage> decode_bmp(std::span<const std::uint8_t> data) {
  if (!fits_decoder(data)) return Err("BMP: file too large");
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels,
                            3),
      stbi_image_free);
  if (!pixels) return bmp_error();
  RgbImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  const std::size_t size = std::size_t{image.width} * image.height * 3;
  image.pixels.assign(pixels.get(), pixels.get() + size);
  return image;
}

}  // namespace kv
