#include "core/library/settings_change.h"

#include "core/records/settings_store.h"

namespace kv {

namespace {

// The resized-page cache is emptied here once imaging has it.
void empty_resized_page_cache() {}

}  // namespace

void change_resize_settings(const ResizeSettings& settings) {
  settings_store().set_settings(settings);
  empty_resized_page_cache();
}

}  // namespace kv
