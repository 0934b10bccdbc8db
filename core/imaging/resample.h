// Our own separable resampler over 8-bit RGB, with an exact output size: the
// box filter averages the source area under each output pixel (and
// interpolates linearly when enlarging); the others are convolution kernels,
// stretched over the source when shrinking. Safe from any thread.
#pragma once

#include <cstdint>

#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

enum class ResampleFilter { kNearest, kBox, kBilinear, kCatmullRom, kMitchell, kLanczos3 };

// `source` scaled to exactly width × height, each axis on its own. Fails when
// either size is 0 or the result would take more than the decode limit.
Result<RgbImage> resample(const RgbImage& source, std::uint32_t width, std::uint32_t height,
                          ResampleFilter filter);

}  // namespace kv
