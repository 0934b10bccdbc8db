// Baseline JPEG from 8-bit RGB through the image library. Safe from any thread.
#pragma once

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

// `quality` on the usual 1–100 scale; errors are the library's message.
Result<Bytes> encode_jpeg(const RgbImage& image, int quality);

}  // namespace kv
