// Our own reader for the PNG pages that are by far the most common: 8- or
// 16-bit samples, not interlaced, grey, RGB, palette (8-bit), grey with alpha
// or RGBA. It decodes them faster than the image library and gives exactly the
// pixels the library path gives (alpha dropped, the stored colour kept,
// 16-bit samples reduced to 8). Anything else, and anything
// the least bit damaged, it declines, so that the library decodes the page and
// reports its errors as always. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/imaging/resample.h"
#include "core/imaging/rgb_image.h"

namespace kv {

bool looks_like_png(std::span<const std::uint8_t> data);

// The page resampled to exactly width × height with `filter`, as RowResampler
// makes it from the page's RGB rows; std::nullopt when the page is not one
// this reader takes. Memory stays within the decode limit: the inflated rows
// are held whole, and a page whose rows would pass the limit is declined
// before anything is allocated for them.
std::optional<RgbImage> decode_png_resampled(std::span<const std::uint8_t> data,
                                             std::uint32_t width, std::uint32_t height,
                                             ResampleFilter filter);

}  // namespace kv
