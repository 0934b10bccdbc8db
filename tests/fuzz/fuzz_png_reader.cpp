// libFuzzer harness for our PNG reader alone, at a size and filter chosen by
// the input. On a sample of the pages it takes, its pixels must be the
// library path's exactly; the library is too slow to ask on every run. PNG
// CRCs are mended by the mutator in png_crc_mutator.cpp.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/imaging/page_decoder.h"
#include "core/imaging/png_reader.h"
#include "core/imaging/resample.h"
#include "core/imaging/thumbnail.h"

namespace {

// Large pages are slow to decode, not more interesting.
constexpr std::uint64_t kMaxFuzzedPixels = 256U << 10;
constexpr std::uint32_t kCheckOneIn = 8;

constexpr kv::ResampleFilter kFilters[] = {
    kv::ResampleFilter::kNearest,    kv::ResampleFilter::kBox,      kv::ResampleFilter::kBilinear,
    kv::ResampleFilter::kCatmullRom, kv::ResampleFilter::kMitchell, kv::ResampleFilter::kLanczos3};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// FNV-1a: the same input always makes the same choices, so a finding replays.
std::uint32_t hash_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 2166136261U;
  for (std::uint8_t b : bytes) h = (h ^ b) * 16777619U;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The signature, then IHDR's length, type, width and height.
  if (!kv::looks_like_png(bytes) || size < 24) return 0;
  const std::uint32_t width = be32(data + 16);
  const std::uint32_t height = be32(data + 20);
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxFuzzedPixels) return 0;

  const std::uint32_t hash = hash_of(bytes);
  const kv::ResampleFilter filter = kFilters[hash % std::size(kFilters)];
  // Half the runs keep the page's own size, half make a thumbnail.
  const kv::PixelSize target =
      (hash >> 8) % 2 == 0 ? kv::PixelSize{width, height} : kv::fit_thumbnail_size(width, height);
  auto ours = kv::decode_png_resampled(bytes, target.width, target.height, filter);
  if (!ours || (hash >> 16) % kCheckOneIn != 0) return 0;

  auto decoded = kv::decode_rgb(bytes);
  if (!decoded) __builtin_trap();
  auto expected = kv::resample(*decoded, target.width, target.height, filter);
  if (!expected || expected->pixels != ours->pixels) __builtin_trap();
  return 0;
}
