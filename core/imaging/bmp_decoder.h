// BMP pages, which the image library leaves to a loader that must never see
// page data. Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

// True when the content starts with the BMP signature.
bool looks_like_bmp(std::span<const std::uint8_t> data);

struct BmpHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // rows top-down or bottom-up alike
  int channels = 0;          // as stored: 3, or 4 with alpha
};

// The size from the header alone; errors are the decoder's reason. A
// negative height (rows stored top-down) gives its size; a width or height
// of 0 or a negative width is refused.
Result<BmpHeader> read_bmp_header(std::span<const std::uint8_t> data);

// The pixels as 8-bit RGB, an alpha channel dropped. A file shorter than the
// pixels its header declares fails before anything is decoded.
Result<RgbImage> decode_bmp(std::span<const std::uint8_t> data);

// decode_bmp's rows, top to bottom, each width * 3 bytes, handed to
// `take_row` as they lie in the decoder's own buffer: no copy of the page is
// made.
Status decode_bmp_rows(std::span<const std::uint8_t> data,
                       const std::function<void(const std::uint8_t*)>& take_row);

}  // namespace kv
