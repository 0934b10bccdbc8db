// Baseline JPEG from 8-bit RGB through the image library. Safe from any thread.
#pragma once

#include <cstdint>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

// The longest side the encoder writes.
inline constexpr std::uint32_t kMaxJpegSide = 65500;

// `quality` on the usual 1–100 scale; errors are the library's message, or
// ours for a side longer than kMaxJpegSide.
Result<Bytes> encode_jpeg(const RgbImage& image, int quality);

}  // namespace kv
