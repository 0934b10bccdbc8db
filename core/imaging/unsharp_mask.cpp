/*
 * Sharpens an RGB image: blurs its pixels through the image library under with_own_vips_errors,
 * then pushes each sample away from its blurred value wherever the two differ by more than the
 * threshold.
 */
#include "core/imaging/unsharp_mask.h"

#include <algorithm>
#include <cstdlib>

#include "core/imaging/vips_error_text.h"
#include "core/imaging/vips_runtime.h"

namespace kv {

namespace {

constexpr int kThreshold = 2;

}  // namespace

Result<RgbImage> unsharp_mask(RgbImage image, float sigma) {
  if (const std::string& failure = ensure_vips(); !failure.empty()) return Err(failure);
  auto blur = with_own_vips_errors([&]() -> Result<Bytes> {
    try {
      // Wraps the image's own buffer, which stays alive and unchanged until write_to_memory has
      // produced the blurred copy.
      vips::VImage pixels = vips::VImage::new_from_memory(
          image.pixels.data(), image.pixels.size(), static_cast<int>(image.width),
          static_cast<int>(image.height), 3, VIPS_FORMAT_UCHAR);
      std::size_t size = 0;
      void* memory = pixels.gaussblur(sigma).write_to_memory(&size);
      const auto* begin = static_cast<const std::uint8_t*>(memory);
      Bytes blurred(begin, begin + size);
      // The library allocated the block, so it is copied into Bytes and then released with g_free.
      g_free(memory);
      return blurred;
    } catch (const vips::VError& error) {
      return Err(vips_error_text(error));
    }
  });
  if (!blur) return std::move(blur).take_error();
  const Bytes& blurred = *blur;
  if (blurred.size() != image.pixels.size())
    return Err("unsharp mask: blurred image has the wrong size");
  for (std::size_t i = 0; i < blurred.size(); ++i) {
    const int value = image.pixels[i];
    const int difference = value - blurred[i];
    // For example, v = 100 with blur 97 gives d = 3, so 103; v = 250 with blur 240 gives 260,
    // clamped to 255; d = ±2 leaves v unchanged.
    if (std::abs(difference) > kThreshold) {
      image.pixels[i] = static_cast<std::uint8_t>(std::clamp(value + difference, 0, 255));
    }
  }
  return image;
}

}  // namespace kv
