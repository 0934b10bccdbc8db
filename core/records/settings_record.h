// The "settings.json" text of the resize settings.
#pragma once

#include <string_view>

#include "core/base/result.h"
#include "core/records/resize_settings.h"

namespace kv {

// The whole file text: the four keys required, any failure an error (the
// caller takes the default).
Result<ResizeSettings> settings_from_json(std::string_view text);

}  // namespace kv
