// Adding the open book to the shelf and to the bookmarks, each with a
// thumbnail as Base64 text: the one given, made by the front end for books
// whose pages the core does not read (PDF, text), or else the thumbnail of
// the page of the current book. The thumbnail, the file name and the file
// size are taken before the store's lock. Called on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/imaging/thumbnail_check.h"
#include "core/records/bookmark_record.h"

namespace kv {

// Fails only with the page thumbnail's message; the shelf is then left alone.
Status add_to_shelf_task(const std::string& anchor, std::uint64_t page,
                         const std::optional<CheckedThumbnail>& given);

// Fails only with the page thumbnail's message; the bookmarks are then left
// alone.
Result<BookmarkView> add_bookmark_task(const std::string& anchor, std::uint64_t page,
                                       const std::optional<CheckedThumbnail>& given);

}  // namespace kv
