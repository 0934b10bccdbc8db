// Changing the resize settings: the settings store takes the new record, then
// the resized pages made with the old one are dropped. The two locks are never
// held together. Main thread only.
#pragma once

#include "core/records/resize_settings.h"

namespace kv {

void change_resize_settings(const ResizeSettings& settings);

}  // namespace kv
