/*
 * Keeps the two process-wide page caches, each allocated once and never freed, and empties both
 * together.
 */
#include "core/sources/book/page_caches.h"

namespace kv {

PageBytesCache& page_bytes_cache() {
  static auto* cache = new PageBytesCache();
  return *cache;
}

NestedArchiveCache& nested_archive_cache() {
  static auto* cache = new NestedArchiveCache();
  return *cache;
}

void clear_archive_caches() {
  nested_archive_cache().clear();
  page_bytes_cache().clear();
}

}  // namespace kv
