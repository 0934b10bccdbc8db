/*
 * Keeps the bookmark list in a StoredRecord behind the mutex. Each method locks and works on the
 * loaded vector in place, and a change saves the whole list. Ids are chosen by next_bookmark_id
 * when a bookmark is added. Relinking matches a file's name and size against bookmarks whose
 * anchor no longer exists.
 */
#include "core/records/bookmark_store.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/records/book_anchor.h"
#include "core/records/record_paths.h"

namespace kv {

namespace {

// The largest id plus 1, or 1 when there is none. Past the largest possible
// id the smallest unused one is taken instead: the list holds far fewer
// bookmarks than ids, so one is always free, and no id is ever held twice.
std::uint64_t next_bookmark_id(const std::vector<Bookmark>& bookmarks) {
  // Example of the fallback: ids {1, 2, max} give largest = max. Sorted, free_id goes 1→2→3, and
  // max > 3 stops the scan with 3.
  std::uint64_t largest = 0;
  for (const Bookmark& stored : bookmarks) largest = std::max(largest, stored.id);
  if (largest < std::numeric_limits<std::uint64_t>::max()) return largest + 1;
  std::vector<std::uint64_t> taken;
  taken.reserve(bookmarks.size());
  for (const Bookmark& stored : bookmarks) taken.push_back(stored.id);
  std::ranges::sort(taken);
  std::uint64_t free_id = 1;
  for (const std::uint64_t id : taken) {
    // The ids are sorted, so the first id above free_id marks a gap. A repeated id below free_id
    // matches neither test and is skipped.
    if (id > free_id) break;
    if (id == free_id) ++free_id;
  }
  return free_id;
}

BookmarkView view_of(const Bookmark& bookmark, bool exists) {
  return {bookmark.id,        bookmark.anchor,       bookmark.page,
          bookmark.file_name, bookmark.thumb_base64, exists};
}

}  // namespace

BookmarkStore::BookmarkStore()
    : bookmarks_(bookmarks_file_path, bookmarks_from_json, write_bookmarks) {}

std::vector<BookmarkView> BookmarkStore::list_bookmarks(const std::optional<std::string>& anchor) {
  std::lock_guard lock(mutex_);
  std::vector<BookmarkView> views;
  for (const Bookmark& bookmark : bookmarks_.value()) {
    if (anchor && bookmark.anchor != *anchor) continue;
    // Each anchor is stat'ed while the lock is held.
    views.push_back(view_of(bookmark, anchor_exists(bookmark.anchor)));
  }
  return views;
}

std::optional<std::uint64_t> BookmarkStore::find_bookmark(const std::string& anchor,
                                                          std::uint64_t page) {
  std::lock_guard lock(mutex_);
  const std::vector<Bookmark>& bookmarks = bookmarks_.value();
  const auto found = std::ranges::find_if(bookmarks, [&](const Bookmark& bookmark) {
    return bookmark.anchor == anchor && bookmark.page == page;
  });
  if (found == bookmarks.end()) return std::nullopt;
  return found->id;
}

BookmarkView BookmarkStore::add_bookmark(Bookmark bookmark) {
  std::lock_guard lock(mutex_);
  std::vector<Bookmark>& bookmarks = bookmarks_.value();
  // Whatever id the caller set is replaced.
  bookmark.id = next_bookmark_id(bookmarks);
  bookmarks.push_back(std::move(bookmark));
  bookmarks_.save();
  // Reported as existing without asking the file system.
  return view_of(bookmarks.back(), true);
}

void BookmarkStore::remove_bookmark(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // The file is saved even when no bookmark matched.
  std::erase_if(bookmarks_.value(), [&](const Bookmark& bookmark) { return bookmark.id == id; });
  bookmarks_.save();
}

void BookmarkStore::relink_moved_bookmarks(const std::string& path) {
  // A folder or a path that cannot be read has no size, so nothing is relinked. The name and size
  // are read before the lock is taken.
  const std::optional<std::uint64_t> size = anchor_file_size(path);
  if (!size) return;
  const std::string name = anchor_file_name(path);
  std::lock_guard lock(mutex_);
  bool moved = false;
  for (Bookmark& bookmark : bookmarks_.value()) {
    // Bookmarks already at `path`, or whose old anchor still exists, are left alone.
    if (bookmark.anchor == path || anchor_exists(bookmark.anchor)) continue;
    if (bookmark.file_name != name || bookmark.file_size != *size) continue;
    bookmark.anchor = path;
    moved = true;
  }
  if (moved) bookmarks_.save();
}

BookmarkStore& bookmark_store() {
  // Allocated and never deleted, so it outlives static destructors. A function-local static is
  // initialised once, even across threads.
  static auto* store = new BookmarkStore;
  return *store;
}

}  // namespace kv
