#include "core/library/settings_change.h"

#include "core/records/settings_store.h"

namespace kv {

void change_resize_settings(const ResizeSettings& settings) {
  settings_store().set_settings(settings);
  // After the store has the new value: a request that copied the old one
  // began before this and its insert is refused.
  resized_page_cache().clear_for_new_settings();
}

ResizeOptions current_resize_options() {
  ResizeSettings settings = settings_store().get_settings();
  return ResizeOptions{settings.auto_filter, std::move(settings.shrink_filter),
                       std::move(settings.enlarge_filter), settings.unsharp};
}

}  // namespace kv
