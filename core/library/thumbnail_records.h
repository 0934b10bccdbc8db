// Adding the open book to the shelf and to the bookmarks, each with the
// thumbnail of one page of the current book as Base64 text. The thumbnail,
// the file name and the file size are taken before the store's lock. Called
// on the blocking pool.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/result.h"
#include "core/records/bookmark_record.h"

namespace kv {

// Fails only with the thumbnail's message; the shelf is then left alone.
Status add_to_shelf_task(const std::string& anchor, std::uint64_t page);

// Fails only with the thumbnail's message; the bookmarks are then left alone.
Result<BookmarkView> add_bookmark_task(const std::string& anchor, std::uint64_t page);

}  // namespace kv
