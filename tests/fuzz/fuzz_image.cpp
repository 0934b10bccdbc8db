// libFuzzer harness for page images: the header reader, then (for pages of a
// modest size) the whole thumbnail path and the BMP decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/imaging/bmp_decoder.h"
#include "core/imaging/page_decoder.h"
#include "core/imaging/thumbnail_cache.h"

namespace {

// Large legitimate pages are slow to decode, not more interesting.
constexpr std::uint64_t kMaxFuzzedPixels = 4ULL << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto header = kv::read_image_header(bytes);
  if (!header.ok() || std::uint64_t{header->width} * header->height > kMaxFuzzedPixels) return 0;
  // No book is open: generation 0 is the current one, so the thumbnail is stored.
  kv::thumbnail_from_bytes(0, 0, bytes);
  kv::thumbnail_cache().clear();
  if (kv::looks_like_bmp(bytes)) (void)kv::decode_bmp(bytes);
  return 0;
}
