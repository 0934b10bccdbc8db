/*
 * Encodes an 8-bit RGB image as a baseline JPEG through libvips. The side limit is checked first,
 * then ensure_vips must report no failure, and the encode runs inside with_own_vips_errors, so a
 * library failure comes back as an Err instead of an exception.
 */
#include "core/imaging/jpeg_encoder.h"

#include <memory>
#include <string>

#include "core/imaging/vips_error_text.h"
#include "core/imaging/vips_runtime.h"

namespace kv {

Result<Bytes> encode_jpeg(const RgbImage& image, int quality) {
  // Checked before the library is started, so a 70000 by 100 image fails here with this message.
  if (image.width > kMaxJpegSide || image.height > kMaxJpegSide) {
    return Err("JPEG: " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " is larger than a JPEG holds (at most " + std::to_string(kMaxJpegSide) +
               " pixels a side)");
  }
  // An empty string means the library is ready; any other text is passed back as the error.
  if (const std::string& failure = ensure_vips(); !failure.empty()) return Err(failure);
  return with_own_vips_errors([&]() -> Result<Bytes> {
    try {
      // The library's signature takes a non-const pointer, hence the cast; it assumes width ×
      // height × 3 pixel bytes.
      vips::VImage pixels = vips::VImage::new_from_memory(
          const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
          static_cast<int>(image.width), static_cast<int>(image.height), 3, VIPS_FORMAT_UCHAR);
      // The unique_ptr releases the encoded buffer on every path, including a thrown VError.
      std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
          pixels.jpegsave_buffer(vips::VImage::option()
                                     ->set("Q", quality)
                                     ->set("interlace", false)
                                     ->set("optimize_coding", false)
                                     ->set("strip", true)),
          [](VipsBlob* area) { vips_area_unref(VIPS_AREA(area)); });
      std::size_t size = 0;
      const auto* data = static_cast<const std::uint8_t*>(vips_blob_get(blob.get(), &size));
      // The bytes are copied out before the blob is released.
      return Bytes(data, data + size);
    } catch (const vips::VError& error) {
      return Err(vips_error_text(error));
    }
  });
}

}  // namespace kv
