// How pages are scaled when a size is asked for: the filters for shrinking and
// enlarging (or the automatic choice) and the unsharp-mask strength.
#pragma once

#include <string>

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace kv {

struct ResizeSettings {
  bool auto_filter = true;  // key `auto`
  std::string shrink_filter = "lanczos3";
  std::string enlarge_filter = "bicubic";
  float unsharp = 0.0f;

  bool operator==(const ResizeSettings&) const = default;
};

ResizeSettings default_resize_settings();

// The strongest sharpening the resizer can apply: its Gaussian blur takes
// standard deviations up to this.
inline constexpr float kMaxUnsharp = 1000.0f;

// Whether the resizer can use `unsharp` (and the settings file can hold it):
// finite and at most kMaxUnsharp; 0 or less sharpens nothing.
bool usable_unsharp(float unsharp);

// An object with the four keys (others ignored) or an array of the four values
// in key order; anything else, or an unsharp strength that is not usable, is
// refused with the JSON reader's reason.
Result<ResizeSettings> read_resize_settings(const Json& value);
Result<ResizeSettings> read_resize_settings_from_value(const Json& object);
Result<ResizeSettings> read_resize_settings_from_array(const Json& array);

// Writes the object with keys `auto`, `shrinkFilter`, `enlargeFilter`, `unsharp`.
void write_resize_settings(JsonWriter& writer, const ResizeSettings& settings);

}  // namespace kv
