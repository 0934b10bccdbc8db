// libFuzzer harness for page images: the header reader, then (for pages of a
// modest size) the whole thumbnail path, the BMP decoder and our PNG reader,
// whose every result must be the library path's pixel for pixel. PNG CRCs are
// mended by the mutator in png_crc_mutator.cpp.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/imaging/bmp_decoder.h"
#include "core/imaging/page_decoder.h"
#include "core/imaging/png_reader.h"
#include "core/imaging/thumbnail.h"
#include "core/imaging/thumbnail_cache.h"

namespace {

// Large legitimate pages are slow to decode, not more interesting.
constexpr std::uint64_t kMaxFuzzedPixels = 4ULL << 20;

// Stops the run when our PNG reader takes a page the library path decodes
// otherwise, or not at all.
void check_png_reader(std::span<const std::uint8_t> bytes, const kv::ImageHeader& header) {
  const kv::PixelSize size = kv::fit_thumbnail_size(header.width, header.height);
  auto ours = kv::decode_png_resampled(bytes, size.width, size.height, kv::ResampleFilter::kBox);
  if (!ours) return;
  auto decoded = kv::decode_rgb(bytes);
  if (!decoded) __builtin_trap();
  auto expected = kv::resample(*decoded, size.width, size.height, kv::ResampleFilter::kBox);
  if (!expected || expected->pixels != ours->pixels) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto header = kv::read_image_header(bytes);
  if (!header.ok() || std::uint64_t{header->width} * header->height > kMaxFuzzedPixels) return 0;
  // No book is open: generation 0 is the current one, so the thumbnail is stored.
  kv::thumbnail_from_bytes(0, 0, bytes);
  kv::thumbnail_cache().clear();
  if (kv::looks_like_bmp(bytes)) (void)kv::decode_bmp(bytes);
  if (kv::looks_like_png(bytes)) check_png_reader(bytes, *header);
  return 0;
}
