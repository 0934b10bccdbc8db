// Sharpening of resized pages. Safe from any thread.
#pragma once

#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

// Blurs a copy with a Gaussian of standard deviation `sigma` (> 0); each
// sample whose difference d from the blurred one exceeds 2 in size becomes
// clamp(v + d, 0, 255), the others stay. Errors are the library's message.
Result<RgbImage> unsharp_mask(RgbImage image, float sigma);

}  // namespace kv
