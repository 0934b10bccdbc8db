/*
 * Maps shelf items and shelf views to JSON object keys through two field tables: one holds the
 * stored addedAt time, and the other holds the computed exists flag in its place.
 */
#include "core/records/shelf_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

const std::array<RecordField<ShelfItem>, 4> kShelfItemFields = {{
    record_field<&ShelfItem::anchor>("anchor"),
    record_field<&ShelfItem::file_name>("fileName"),
    record_field<&ShelfItem::thumb_base64>("thumbBase64"),
    record_field<&ShelfItem::added_at>("addedAt"),
}};

const std::array<RecordField<ShelfView>, 4> kShelfViewFields = {{
    record_field<&ShelfView::anchor>("anchor"),
    record_field<&ShelfView::file_name>("fileName"),
    record_field<&ShelfView::thumb_base64>("thumbBase64"),
    record_field<&ShelfView::exists>("exists"),
}};

}  // namespace

Result<std::vector<ShelfItem>> shelf_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  // The strict parse turns away text that is not exactly one JSON value before any item is read;
  // read_record_list then reads each element with the item table.
  return read_record_list(*tree, kShelfItemFields);
}

void write_shelf(JsonWriter& writer, const std::vector<ShelfItem>& items) {
  write_record_list(writer, items, kShelfItemFields);
}

void write_shelf_views(JsonWriter& writer, const std::vector<ShelfView>& views) {
  write_record_list(writer, views, kShelfViewFields);
}

}  // namespace kv
