/*
 * Checks a JPEG handed in from outside, cheapest test first: byte markers at both ends, then the
 * header through the image library, then the pixel bound. Only then are the bytes wrapped in
 * CheckedThumbnail, whose constructor only this function can reach.
 */
#include "core/imaging/thumbnail_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/imaging/page_decoder.h"
#include "core/imaging/thumbnail.h"

namespace kv {

namespace {

constexpr std::array<std::uint8_t, 3> kStartOfImage = {0xff, 0xd8, 0xff};
constexpr std::array<std::uint8_t, 2> kEndOfImage = {0xff, 0xd9};

bool starts_with(const Bytes& bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool ends_with(const Bytes& bytes, std::span<const std::uint8_t> suffix) {
  // Reverse iterators compare the suffix to the buffer's last bytes, last against last.
  return bytes.size() >= suffix.size() &&
         std::equal(suffix.rbegin(), suffix.rend(), bytes.rbegin());
}

}  // namespace

Result<CheckedThumbnail> check_thumbnail(Bytes jpeg) {
  if (!starts_with(jpeg, kStartOfImage)) return Err("bytes without a JPEG start-of-image marker");
  if (!ends_with(jpeg, kEndOfImage)) return Err("a JPEG without its end-of-image marker");
  auto header = read_image_header(jpeg);
  if (!header) return Err("a JPEG whose header cannot be read (" + header.error() + ")");
  // Either side over 360 fails, while smaller sides pass, so a 200 × 360 thumbnail is accepted
  // unchanged.
  if (header->width > kThumbnailBox || header->height > kThumbnailBox) {
    return Err("a JPEG of " + std::to_string(header->width) + " × " +
               std::to_string(header->height) + " pixels");
  }
  return CheckedThumbnail(std::move(jpeg));
}

}  // namespace kv
