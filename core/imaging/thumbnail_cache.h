// The thumbnails of the current book, by page index, and the two ways they
// are made. Both operations run on blocking-pool or thumbnail-job threads,
// any number at once; reading, decoding and encoding run unlocked.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/imaging/book_image_cache.h"

namespace kv {

using ThumbnailCache = BookImageCache<std::uint64_t>;

// Process-wide, created on first use; an open that installs a book empties it.
ThumbnailCache& thumbnail_cache();

// The thumbnail of page `index` of the current book, from the cache or made
// (and stored while the book is still current). The cached buffer itself is
// returned, never a copy. Errors: load_page_bytes's message unchanged, or the
// thumbnail's decode or encode failure.
Result<SharedBytes> page_thumbnail(std::uint64_t index);

// Makes and stores the thumbnail of `page`, the bytes of page `index` read
// under `generation`, unless it is cached already. Failures leave no trace.
void thumbnail_from_bytes(std::uint64_t generation, std::uint64_t index,
                          std::span<const std::uint8_t> page);

}  // namespace kv
