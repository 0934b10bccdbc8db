/*
 * Both ways to a thumbnail read the book generation and the cache's settings version before any
 * loading or decoding, do that slow work unlocked, and then hand both values to insert with the
 * result. page_thumbnail returns the very shared buffer it stores.
 */
#include "core/imaging/thumbnail_cache.h"

#include "core/imaging/thumbnail.h"
#include "core/sources/book/page_bytes.h"

namespace kv {

ThumbnailCache& thumbnail_cache() {
  static auto* cache = new ThumbnailCache;  // never destroyed: pool threads may outlive exit
  return *cache;
}

Result<SharedBytes> page_thumbnail(std::uint64_t index) {
  ThumbnailCache& cache = thumbnail_cache();
  // Read before the lookup and the load, so the result is filed under the book the bytes were read
  // from.
  const std::uint64_t generation = current_book_generation();
  if (SharedBytes cached = cache.find(generation, index)) return cached;
  const std::uint64_t version = cache.settings_version();
  auto page = load_page_bytes(index);
  if (!page) return std::move(page).take_error();
  auto jpeg = make_thumbnail(**page);
  if (!jpeg) return std::move(jpeg).take_error();
  SharedBytes shared = share_bytes(std::move(*jpeg));
  cache.insert(generation, version, index, shared);
  return shared;
}

void thumbnail_from_bytes(std::uint64_t generation, std::uint64_t index,
                          std::span<const std::uint8_t> page) {
  ThumbnailCache& cache = thumbnail_cache();
  // This is only a pre-check: the encode below runs unlocked, so another thread may make the same
  // page meanwhile.
  if (cache.contains(generation, index)) return;
  const std::uint64_t version = cache.settings_version();
  auto jpeg = make_thumbnail(page);
  if (!jpeg) return;
  cache.insert(generation, version, index, share_bytes(std::move(*jpeg)));
}

}  // namespace kv
