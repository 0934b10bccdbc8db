// BMP pages, which the image library leaves to a loader that must never see
// page data. Safe from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

// True when the content starts with the BMP signature.
bool looks_like_bmp(std::span<const std::uint8_t> data);

struct BmpHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;  // as stored: 3, or 4 with alpha
};

// The size from the header alone; errors are the decoder's reason.
Result<BmpHeader> read_bmp_header(std::span<const std::uint8_t> data);

// The pixels as 8-bit RGB, an alpha channel dropped.
Result<RgbImage> decode_bmp(std::span<const std::uint8_t> data);

}  // namespace kv
