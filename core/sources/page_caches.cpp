#include "core/sources/page_caches.h"

#include "core/sources/nested_temp_dir.h"

namespace kv {

PageBytesCache& page_bytes_cache() {
  static PageBytesCache cache;
  return cache;
}

NestedArchiveCache& nested_archive_cache() {
  static NestedArchiveCache cache;
  return cache;
}

void clear_archive_caches() {
  nested_archive_cache().clear();
  page_bytes_cache().clear();
  remove_nested_temp_dir();
}

}  // namespace kv
