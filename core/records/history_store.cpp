/*
 * Each method locks and works on the StoredRecord's loaded HistoryData. Each change saves the
 * whole record before the lock is released. get_history returns a copy, so callers read it outside
 * the lock.
 */
#include "core/records/history_store.h"

#include "core/records/record_paths.h"

namespace kv {

HistoryStore::HistoryStore() : history_(history_file_path, history_from_json, write_history) {}

HistoryData HistoryStore::get_history() {
  std::lock_guard lock(mutex_);
  return history_.value();
}

void HistoryStore::save_position(const std::string& anchor, std::uint64_t page) {
  std::lock_guard lock(mutex_);
  HistoryData& history = history_.value();
  // A page saved earlier for the same anchor is overwritten.
  history.positions.insert_or_assign(anchor, page);
  history.last_opened = anchor;
  history_.save();
}

void HistoryStore::set_end_behavior(const std::string& mode) {
  std::lock_guard lock(mutex_);
  history_.value().end_behavior = mode;
  history_.save();
}

std::optional<std::uint64_t> HistoryStore::saved_page(const std::string& anchor) {
  std::lock_guard lock(mutex_);
  const HistoryData& history = history_.value();
  const auto found = history.positions.find(anchor);
  if (found == history.positions.end()) return std::nullopt;
  return found->second;
}

HistoryStore& history_store() {
  // Never deleted, so it outlives static destructors; initialised once.
  static auto* store = new HistoryStore;
  return *store;
}

}  // namespace kv
