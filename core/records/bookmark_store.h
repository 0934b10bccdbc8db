// The bookmark store: the process-wide list of bookmarks in the order they
// were added, behind one mutex, loaded from "bookmarks.json" at its first
// use. Changes rewrite the file while the lock is held, so two writes never
// overlap. Listing and relinking hold the lock through their file-system
// queries. Any thread may call.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/records/bookmark_record.h"
#include "core/records/stored_record.h"

namespace kv {

class BookmarkStore {
 public:
  BookmarkStore();

  // In stored order: every bookmark, or those of exactly this anchor.
  // `exists` is tested now.
  std::vector<BookmarkView> list_bookmarks(const std::optional<std::string>& anchor);
  // The first bookmark of this anchor and page.
  std::optional<std::uint64_t> find_bookmark(const std::string& anchor, std::uint64_t page);
  // Appends `bookmark` under the next id (the largest plus 1, or 1; after the
  // largest possible id, the smallest unused one), writes the file and
  // returns the new bookmark, listed as existing.
  BookmarkView add_bookmark(Bookmark bookmark);
  // Removes every bookmark with `id`; writes the file also when none matched.
  void remove_bookmark(std::uint64_t id);
  // A book file opened at `path` takes over the bookmarks whose book is gone
  // from its old path and had the same file name and size; the file is
  // written only when one moved. Folders are never relinked.
  void relink_moved_bookmarks(const std::string& path);

 private:
  std::mutex mutex_;
  StoredRecord<std::vector<Bookmark>> bookmarks_;  // guarded by mutex_
};

// The process's store; never destroyed.
BookmarkStore& bookmark_store();

}  // namespace kv
