// Thumbnails that the front end makes itself (the pages of a PDF it renders,
// a text book's cover) and hands to the shelf and the bookmarks in place of
// a page thumbnail of the current book. They are kept as they are, so they
// must be what a page thumbnail is: a JPEG within the thumbnail box. Any
// thread.
#pragma once

#include <cstddef>
#include <utility>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// The most bytes such a thumbnail may have. A 360 × 360 JPEG of the quality
// thumbnails use takes some tens of kilobytes, and even of pure noise at the
// highest quality well under half a mebibyte; every record keeps it as
// Base64 and the shelf and bookmark lists send it whole, so the cap stays
// close to that.
inline constexpr std::size_t kMaxGivenThumbnailBytes = std::size_t{1} << 20;

// JPEG bytes that passed check_thumbnail.
class CheckedThumbnail {
 public:
  const Bytes& jpeg() const { return jpeg_; }

 private:
  friend Result<CheckedThumbnail> check_thumbnail(Bytes jpeg);
  explicit CheckedThumbnail(Bytes jpeg) : jpeg_(std::move(jpeg)) {}
  Bytes jpeg_;
};

// Accepts a JPEG (start- and end-of-image markers, a header the image library
// reads) of at most 360 × 360 pixels. Fails with what was found, as a phrase:
// "bytes without a JPEG start-of-image marker", "a JPEG without its
// end-of-image marker", "a JPEG whose header cannot be read (MESSAGE)" or
// "a JPEG of W × H pixels".
Result<CheckedThumbnail> check_thumbnail(Bytes jpeg);

}  // namespace kv
