// Page bytes to pixels through the image library: the format is sniffed from
// the content, never from the name. BMP goes to our own decoder. Safe from any
// thread; every library object lives only inside the call that made it.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/result.h"
#include "core/imaging/resample.h"
#include "core/imaging/rgb_image.h"

namespace kv {

struct ImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool is_gif = false;  // the content is a GIF, animated or not
};

// Width, height and format from the header alone. Errors are the library's
// message.
Result<ImageHeader> read_image_header(std::span<const std::uint8_t> data);

// The first frame as 8-bit RGB: alpha dropped (the stored colour kept), grey
// expanded, 16-bit samples reduced. A truncated or damaged page fails with the
// library's message rather than decoding partly. With a non-zero `at_least`,
// JPEG and WebP pages may decode at a reduced scale that still covers
// `at_least` on both axes; otherwise the page comes at full size.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
Result<RgbImage> decode_rgb(std::span<const std::uint8_t> data, PixelSize at_least = {});

// decode_rgb's pixels resampled to exactly `size` with `filter`, as resample
// makes them, but fed to the resampler strip by strip as they are decoded:
// the page is never held whole at its decoded size.
Result<RgbImage> decode_resampled(std::span<const std::uint8_t> data, PixelSize at_least,
                                  PixelSize size, ResampleFilter filter);

}  // namespace kv
