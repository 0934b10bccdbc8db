// Page thumbnails: the page fitted into 360 × 360 with its proportions kept
// (small pages enlarged to touch the box), as baseline RGB JPEG quality 80.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/imaging/page_decoder.h"

namespace kv {

inline constexpr std::uint32_t kThumbnailBox = 360;
inline constexpr int kThumbnailQuality = 80;

// r = min(360 / W, 360 / H); each side max(1, round(side × r)), halves away from 0.
PixelSize fit_thumbnail_size(std::uint32_t width, std::uint32_t height);

// The thumbnail of page bytes. Fails with "画像デコード失敗: " or
// "JPEGエンコード失敗: " followed by the library's message. Any thread.
Result<Bytes> make_thumbnail(std::span<const std::uint8_t> page);

}  // namespace kv
