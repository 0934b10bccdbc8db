/*
 * Keeps the resize settings in memory, filled lazily from the settings file through RecordFile,
 * with the defaults taken when loading fails.
 */
#include "core/records/settings_store.h"

#include "core/records/record_paths.h"
#include "core/records/settings_record.h"

namespace kv {

SettingsStore::SettingsStore() : file_(settings_file_path, settings_from_json) {}

ResizeSettings& SettingsStore::loaded() {
  if (!value_) value_ = file_.load().value_or(default_resize_settings());
  return *value_;
}

ResizeSettings SettingsStore::get_settings() {
  std::lock_guard lock(mutex_);
  return loaded();
}

void SettingsStore::set_settings(const ResizeSettings& settings) {
  JsonWriter writer(JsonLayout::kPretty);
  write_resize_settings(writer, settings);
  file_.replace(writer.text());
  std::lock_guard lock(mutex_);
  // If nothing was loaded yet, loaded() first reads the file that was just written, and the
  // assignment then replaces that value.
  loaded() = settings;
}

SettingsStore& settings_store() {
  static auto* store = new SettingsStore;
  return *store;
}

}  // namespace kv
