// Decoded pixels in the one layout that resizing and encoding work on.
#pragma once

#include <cstdint>

#include "core/base/bytes.h"

namespace kv {

// 8-bit RGB, rows top to bottom, no padding: pixels.size() == width * height * 3.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

}  // namespace kv
