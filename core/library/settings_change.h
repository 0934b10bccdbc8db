// The resize settings between their store and the resizer. Changing them: the
// settings store takes the new record, then the resized pages made with the
// old one are dropped. The two locks are never held together.
#pragma once

#include "core/imaging/resized_page.h"
#include "core/records/resize_settings.h"

namespace kv {

// Main thread only.
void change_resize_settings(const ResizeSettings& settings);

// A copy of the current settings as resizing takes them. Any thread.
ResizeOptions current_resize_options();

}  // namespace kv
