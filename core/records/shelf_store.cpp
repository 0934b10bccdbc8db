/*
 * Holds the shelf items in a StoredRecord guarded by one mutex. Each method takes the lock and
 * works on the in-memory vector, and the methods that change it save the whole list back before
 * the lock is released.
 */
#include "core/records/shelf_store.h"

#include <algorithm>
#include <functional>

#include "core/records/book_anchor.h"
#include "core/records/record_paths.h"

namespace kv {

ShelfStore::ShelfStore() : items_(shelf_file_path, shelf_from_json, write_shelf) {}

std::vector<ShelfView> ShelfStore::list_shelf() {
  std::lock_guard lock(mutex_);
  const std::vector<ShelfItem>& items = items_.value();
  // Sorting references leaves the stored order untouched and copies no thumbnails; stable_sort
  // keeps ties in insertion order, so items A, B, C added at 10, 20, 10 list as B, A, C.
  std::vector<std::reference_wrapper<const ShelfItem>> newest_first(items.begin(), items.end());
  std::ranges::stable_sort(newest_first, std::greater{},
                           [](const ShelfItem& item) { return item.added_at; });
  std::vector<ShelfView> views;
  views.reserve(newest_first.size());
  for (const ShelfItem& item : newest_first) {
    views.push_back({item.anchor, item.file_name, item.thumb_base64, anchor_exists(item.anchor)});
  }
  return views;
}

bool ShelfStore::is_in_shelf(const std::string& anchor) {
  std::lock_guard lock(mutex_);
  const std::vector<ShelfItem>& items = items_.value();
  return std::ranges::find(items, anchor, &ShelfItem::anchor) != items.end();
}

void ShelfStore::add_to_shelf(const std::string& anchor, const std::string& file_name,
                              const std::string& thumb_base64, std::uint64_t added_at) {
  std::lock_guard lock(mutex_);
  std::vector<ShelfItem>& items = items_.value();
  const auto found = std::ranges::find(items, anchor, &ShelfItem::anchor);
  if (found != items.end()) {
    // An existing item keeps its file name and added time, so adding it again does not move it up
    // the list.
    found->thumb_base64 = thumb_base64;
  } else {
    items.push_back({anchor, file_name, thumb_base64, added_at});
  }
  items_.save();
}

void ShelfStore::remove_from_shelf(const std::string& anchor) {
  std::lock_guard lock(mutex_);
  std::erase_if(items_.value(), [&](const ShelfItem& item) { return item.anchor == anchor; });
  items_.save();
}

ShelfStore& shelf_store() {
  static auto* store = new ShelfStore;
  return *store;
}

}  // namespace kv
