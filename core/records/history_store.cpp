#include "core/records/history_store.h"

#include "core/records/record_paths.h"

namespace kv {

HistoryStore::HistoryStore() : file_(history_file_path, history_from_json) {}

HistoryData& HistoryStore::loaded() {
  if (!value_) value_ = file_.load().value_or(HistoryData{});
  return *value_;
}

void HistoryStore::save_history() {
  JsonWriter writer(JsonLayout::kPretty);
  write_history(writer, *value_);
  file_.replace(writer.text());
}

HistoryData HistoryStore::get_history() {
  std::lock_guard lock(mutex_);
  return loaded();
}

void HistoryStore::save_position(const std::string& anchor, std::uint64_t page) {
  std::lock_guard lock(mutex_);
  HistoryData& history = loaded();
  history.positions.insert_or_assign(anchor, page);
  history.last_opened = anchor;
  save_history();
}

void HistoryStore::set_end_behavior(const std::string& mode) {
  std::lock_guard lock(mutex_);
  loaded().end_behavior = mode;
  save_history();
}

std::optional<std::uint64_t> HistoryStore::saved_page(const std::string& anchor) {
  std::lock_guard lock(mutex_);
  const HistoryData& history = loaded();
  const auto found = history.positions.find(anchor);
  if (found == history.positions.end()) return std::nullopt;
  return found->second;
}

HistoryStore& history_store() {
  static auto* store = new HistoryStore;
  return *store;
}

}  // namespace kv
