#include "core/records/settings_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

const std::array<RecordField<ResizeSettings>, 4> kSettingsFields = {{
    {"auto", false,
     [](const RecordNode& node, ResizeSettings& settings) {
       return read_flag_field(node, settings.auto_filter);
     }},
    {"shrinkFilter", false,
     [](const RecordNode& node, ResizeSettings& settings) {
       return read_text_field(node, settings.shrink_filter);
     }},
    {"enlargeFilter", false,
     [](const RecordNode& node, ResizeSettings& settings) {
       return read_text_field(node, settings.enlarge_filter);
     }},
    {"unsharp", false,
     [](const RecordNode& node, ResizeSettings& settings) {
       return read_f32_field(node, settings.unsharp);
     }},
}};

}  // namespace

Result<ResizeSettings> settings_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  return read_record(*tree, kSettingsFields, default_resize_settings());
}

}  // namespace kv
