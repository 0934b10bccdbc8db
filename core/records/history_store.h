// The history store: the process-wide history record behind one mutex, loaded
// from "history.json" at its first use. Changes rewrite the file while the
// lock is held, so two writes never overlap. Any thread may call.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/records/history_record.h"
#include "core/records/stored_record.h"

namespace kv {

class HistoryStore {
 public:
  HistoryStore();

  HistoryData get_history();
  // positions[anchor] = page and the anchor becomes the last opened book.
  void save_position(const std::string& anchor, std::uint64_t page);
  void set_end_behavior(const std::string& mode);
  // The page saved for exactly this anchor.
  std::optional<std::uint64_t> saved_page(const std::string& anchor);

 private:
  std::mutex mutex_;
  StoredRecord<HistoryData> history_;  // guarded by mutex_
};

// The process's store; never destroyed.
HistoryStore& history_store();

}  // namespace kv
