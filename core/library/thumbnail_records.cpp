/*
 * Adds the open book to the shelf or to the bookmarks, each with a Base64 thumbnail. Both tasks
 * follow the same order. First thumbnail_base64 takes the given JPEG, or else the current book's
 * page thumbnail. Then the file name (and, for a bookmark, the size) is read from the anchor, and
 * only then is the store called. A thumbnail failure therefore returns before any store is
 * touched.
 */
#include "core/library/thumbnail_records.h"

#include <glib.h>

#include <chrono>
#include <memory>

#include "core/imaging/thumbnail_cache.h"
#include "core/records/book_anchor.h"
#include "core/records/bookmark_store.h"
#include "core/records/shelf_store.h"

namespace kv {

namespace {

// Standard alphabet, padded, no line breaks.
std::string base64_text(const Bytes& bytes) {
  // g_base64_encode returns newly allocated text; the unique_ptr hands it to g_free once the
  // return has copied it into the std::string.
  const std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()),
                                                       g_free);
  return text.get();
}

Result<std::string> thumbnail_base64(std::uint64_t index,
                                     const std::optional<CheckedThumbnail>& given) {
  // A given thumbnail is used whatever `index` is, and no page is read for it.
  if (given) return base64_text(given->jpeg());
  auto thumbnail = page_thumbnail(index);
  if (!thumbnail) return std::move(thumbnail).take_error();
  // The first * opens the Result and the second the thumbnail, giving the JPEG bytes.
  return base64_text(**thumbnail);
}

// Whole seconds since 1970, 0 for a clock set before it.
std::uint64_t seconds_since_1970_now() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A negative count would wrap to a huge unsigned value, so it becomes 0 instead.
  return seconds.count() < 0 ? 0 : static_cast<std::uint64_t>(seconds.count());
}

}  // namespace

Status add_to_shelf_task(const std::string& anchor, std::uint64_t page,
                         const std::optional<CheckedThumbnail>& given) {
  auto thumbnail = thumbnail_base64(page, given);
  if (!thumbnail) return std::move(thumbnail).take_error();
  shelf_store().add_to_shelf(anchor, anchor_file_name(anchor), *thumbnail,
                             seconds_since_1970_now());
  return {};
}

Result<BookmarkView> add_bookmark_task(const std::string& anchor, std::uint64_t page,
                                       const std::optional<CheckedThumbnail>& given) {
  auto thumbnail = thumbnail_base64(page, given);
  if (!thumbnail) return std::move(thumbnail).take_error();
  // The id 0 is overwritten by the store's next id. A folder, or an anchor whose metadata cannot
  // be read, is stored with size 0.
  return bookmark_store().add_bookmark({0, anchor, page, anchor_file_name(anchor),
                                        anchor_file_size(anchor).value_or(0),
                                        std::move(thumbnail).value()});
}

}  // namespace kv
