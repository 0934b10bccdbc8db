// The shelf store: the process-wide list of shelf items in the order they
// were added, behind one mutex, loaded from "shelf.json" at its first use.
// Changes rewrite the file while the lock is held, so two writes never
// overlap. Listing holds the lock through one file-system query per item. Any
// thread may call.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/records/shelf_record.h"
#include "core/records/stored_record.h"

namespace kv {

class ShelfStore {
 public:
  ShelfStore();

  // Newest first; items added in the same second keep the order they were
  // added in. `exists` is tested now.
  std::vector<ShelfView> list_shelf();
  bool is_in_shelf(const std::string& anchor);
  // The item of `anchor` takes the new thumbnail and keeps everything else;
  // without one, a new item is appended.
  void add_to_shelf(const std::string& anchor, const std::string& file_name,
                    const std::string& thumb_base64, std::uint64_t added_at);
  // Removes every item of `anchor`; writes the file also when none matched.
  void remove_from_shelf(const std::string& anchor);

 private:
  std::mutex mutex_;
  StoredRecord<std::vector<ShelfItem>> items_;  // guarded by mutex_
};

// The process's store; never destroyed.
ShelfStore& shelf_store();

}  // namespace kv
