// The settings store: the process-wide resize settings behind one mutex,
// loaded from "settings.json" at its first use. set_settings writes the file
// before it takes the lock; it runs on the main thread only, so its writes
// never overlap. get_settings may be called from any thread.
#pragma once

#include <mutex>
#include <optional>

#include "core/records/record_file.h"
#include "core/records/resize_settings.h"

namespace kv {

class SettingsStore {
 public:
  SettingsStore();

  ResizeSettings get_settings();
  // Writes "settings.json" from `settings` (a failure is ignored), then
  // replaces the store's value.
  void set_settings(const ResizeSettings& settings);

 private:
  ResizeSettings& loaded();  // with mutex_ held

  std::mutex mutex_;
  std::optional<ResizeSettings> value_;  // guarded by mutex_
  RecordFile<ResizeSettings> file_;
};

// The process's store; never destroyed.
SettingsStore& settings_store();

}  // namespace kv
