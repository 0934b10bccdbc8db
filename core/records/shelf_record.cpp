#include "core/records/shelf_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

const std::array<RecordField<ShelfItem>, 4> kShelfItemFields = {{
    {"anchor", false,
     [](const RecordNode& node, ShelfItem& item) { return read_text_field(node, item.anchor); }},
    {"fileName", false,
     [](const RecordNode& node, ShelfItem& item) { return read_text_field(node, item.file_name); }},
    {"thumbBase64", false,
     [](const RecordNode& node, ShelfItem& item) {
       return read_text_field(node, item.thumb_base64);
     }},
    {"addedAt", false,
     [](const RecordNode& node, ShelfItem& item) { return read_u64_field(node, item.added_at); }},
}};

}  // namespace

Result<std::vector<ShelfItem>> shelf_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  return read_record_list(*tree, kShelfItemFields);
}

void write_shelf(JsonWriter& writer, const std::vector<ShelfItem>& items) {
  writer.begin_array();
  for (const ShelfItem& item : items) {
    writer.begin_object()
        .key("anchor")
        .string(item.anchor)
        .key("fileName")
        .string(item.file_name)
        .key("thumbBase64")
        .string(item.thumb_base64)
        .key("addedAt")
        .uint(item.added_at)
        .end_object();
  }
  writer.end_array();
}

void write_shelf_views(JsonWriter& writer, const std::vector<ShelfView>& views) {
  writer.begin_array();
  for (const ShelfView& view : views) {
    writer.begin_object()
        .key("anchor")
        .string(view.anchor)
        .key("fileName")
        .string(view.file_name)
        .key("thumbBase64")
        .string(view.thumb_base64)
        .key("exists")
        .boolean(view.exists)
        .end_object();
  }
  writer.end_array();
}

}  // namespace kv
