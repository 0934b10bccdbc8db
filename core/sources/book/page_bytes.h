// The stored bytes of a page of the current book, through the page caches.
#pragma once

#include <cstdint>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// Page `index` of the current book exactly as stored (never decoded). Fails
// with "アーカイブが開かれていません", "ページ番号が範囲外です" or the reader's message.
// A read past the page cache counts as a foreground read (page_reads_in_flight.h).
Result<SharedBytes> load_page_bytes(std::uint64_t index);

// The same read without the page cache (neither looked up nor filled), for
// the background thumbnail sweep: it shares the book's kept decoder and pages
// with page reads but must not push the reader's last pages out of the cache.
Result<SharedBytes> read_page_bytes_uncached(std::uint64_t index);

}  // namespace kv
