/*
 * Reads and writes ResizeSettings as JSON, taking either an object keyed by the four names in
 * kKeys or an array of four values in that same order. Both readers pass each value to read_field
 * by its index in kKeys, so the key order, the array order and the cases of the field switch must
 * stay in step.
 */
#include "core/records/resize_settings.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kExpected = "struct ResizeSettings";
constexpr std::string_view kUnsharpExpected =
    "an unsharp strength that is a finite 32-bit float of at most 1000";
constexpr std::array<std::string_view, 4> kKeys = {"auto", "shrinkFilter", "enlargeFilter",
                                                   "unsharp"};

// Reads field number `field` (in key order) from `value` into `settings`.
Status read_field(std::size_t field, const Json& value, ResizeSettings& settings) {
  // Index 0 is the flag, 1 and 2 are the two filter names, and every other index falls to the
  // unsharp strength; the callers pass only indexes below kKeys.size().
  switch (field) {
    case 0: {
      auto flag = read_json_bool(value);
      if (!flag) return std::move(flag).take_error();
      settings.auto_filter = *flag;
      return {};
    }
    case 1:
    case 2: {
      auto name = read_json_string(value);
      if (!name) return std::move(name).take_error();
      (field == 1 ? settings.shrink_filter : settings.enlarge_filter) = std::move(*name);
      return {};
    }
    default: {
      auto strength = read_json_f32(value);
      if (!strength) return std::move(strength).take_error();
      // A float that parses can still be refused here: 1e30 is finite but above kMaxUnsharp.
      if (!usable_unsharp(*strength)) {
        return Err("invalid value: " + describe_json_value(value) + ", expected " +
                   std::string(kUnsharpExpected));
      }
      settings.unsharp = *strength;
      return {};
    }
  }
}

std::optional<std::size_t> field_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return i;
  }
  return std::nullopt;
}

}  // namespace

ResizeSettings default_resize_settings() { return ResizeSettings{}; }

// NaN and the infinities fail isfinite; negative finite strengths pass, since they sharpen
// nothing.
bool usable_unsharp(float unsharp) { return std::isfinite(unsharp) && unsharp <= kMaxUnsharp; }

Result<ResizeSettings> read_resize_settings_from_value(const Json& object) {
  ResizeSettings settings;
  std::array<bool, 4> seen{};
  // Unknown keys are skipped and a read error stops the loop at once; seen marks which of the four
  // arrived, so {"auto":true} fails with missing field `shrinkFilter`.
  for (const auto& [key, value] : object.items()) {
    const auto field = field_of_key(key);
    if (!field) continue;
    if (auto read = read_field(*field, value, settings); !read) {
      return std::move(read).take_error();
    }
    seen[*field] = true;
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!seen[i]) return Err("missing field `" + std::string(kKeys[i]) + "`");
  }
  return settings;
}

Result<ResizeSettings> read_resize_settings_from_array(const Json& array) {
  ResizeSettings settings;
  for (std::size_t i = 0; i < array.size() && i < kKeys.size(); ++i) {
    // Elements are read before the length is checked, so [1] reports the bad flag rather than the
    // short length, and [true,"a","b",0,5] reads four fields and then fails with "expected fewer
    // elements".
    if (auto read = read_field(i, array[i], settings); !read) return std::move(read).take_error();
  }
  if (array.size() < kKeys.size()) {
    return Err("invalid length " + std::to_string(array.size()) + ", expected " +
               std::string(kExpected) + " with 4 elements");
  }
  if (array.size() > kKeys.size()) {
    return Err("invalid length " + std::to_string(array.size()) +
               ", expected fewer elements in array");
  }
  return settings;
}

Result<ResizeSettings> read_resize_settings(const Json& value) {
  if (value.is_object()) return read_resize_settings_from_value(value);
  if (value.is_array()) return read_resize_settings_from_array(value);
  return Err(invalid_type(value, kExpected));
}

void write_resize_settings(JsonWriter& writer, const ResizeSettings& settings) {
  writer.begin_object()
      .key("auto")
      .boolean(settings.auto_filter)
      .key("shrinkFilter")
      .string(settings.shrink_filter)
      .key("enlargeFilter")
      .string(settings.enlarge_filter)
      .key("unsharp")
      .f32(settings.unsharp)
      .end_object();
}

}  // namespace kv
