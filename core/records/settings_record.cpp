/*
 * Turns the text of the settings file into ResizeSettings with the strict record parser and the
 * shared field-table reader, starting from the defaults.
 */
#include "core/records/settings_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

const std::array<RecordField<ResizeSettings>, 4> kSettingsFields = {{
    record_field<&ResizeSettings::auto_filter>("auto"),
    record_field<&ResizeSettings::shrink_filter>("shrinkFilter"),
    record_field<&ResizeSettings::enlarge_filter>("enlargeFilter"),
    record_field<&ResizeSettings::unsharp>("unsharp"),
}};

}  // namespace

Result<ResizeSettings> settings_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  auto settings = read_record(*tree, kSettingsFields, default_resize_settings());
  // The range check runs on top of whatever read_record accepted, so "unsharp": 5000 loads as a
  // float but is refused here.
  if (settings && !usable_unsharp(settings->unsharp)) {
    return Err("unsharp strength the resizer cannot use");
  }
  return settings;
}

}  // namespace kv
