/*
 * Makes a page thumbnail in stages: read the header for the page's size, fit that size into the
 * box, decode straight to it with the area filter, then encode as JPEG, prefixing each failure
 * with its stage.
 */
#include "core/imaging/thumbnail.h"

#include <algorithm>
#include <cmath>

#include "core/imaging/jpeg_encoder.h"
#include "core/imaging/resample.h"

namespace kv {

namespace {

std::uint32_t fitted_side(std::uint32_t side, double ratio) {
  return static_cast<std::uint32_t>(std::max(1.0, std::round(side * ratio)));
}

Error decode_failure(const std::string& message) { return Err("画像デコード失敗: " + message); }

}  // namespace

PixelSize fit_thumbnail_size(std::uint32_t width, std::uint32_t height) {
  // The smaller ratio makes the longer side touch the box. For example, a 1200 × 1800 page gives r
  // = min(0.3, 0.2) = 0.2, so the thumbnail is 240 × 360.
  const double ratio = std::min(static_cast<double>(kThumbnailBox) / width,
                                static_cast<double>(kThumbnailBox) / height);
  return PixelSize{fitted_side(width, ratio), fitted_side(height, ratio)};
}

Result<Bytes> make_thumbnail(std::span<const std::uint8_t> page) {
  auto header = read_image_header(page);
  if (!header) return decode_failure(header.error());
  const PixelSize size = fit_thumbnail_size(header->width, header->height);
  auto fitted = decode_resampled(page, size, size, ResampleFilter::kArea);
  if (!fitted) return decode_failure(fitted.error());
  auto jpeg = encode_jpeg(*fitted, kThumbnailQuality);
  if (!jpeg) return Err("JPEGエンコード失敗: " + jpeg.error());
  return jpeg;
}

}  // namespace kv
