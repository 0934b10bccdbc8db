#include "core/records/history_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

// A page given twice for one anchor keeps the later one.
Status read_positions(const RecordNode& node, HistoryData& history) {
  if (node.shape != RecordNode::Shape::kObject) return Err("positions must be an object");
  history.positions.clear();
  for (const auto& [anchor, page] : node.members) {
    if (Status read = read_u64_field(page, history.positions[anchor]); !read) return read;
  }
  return {};
}

const std::array<RecordField<HistoryData>, 3> kHistoryFields = {{
    {"lastOpened", true,
     [](const RecordNode& node, HistoryData& history) {
       return read_optional_text_field(node, history.last_opened);
     }},
    {"positions", false, read_positions},
    {"endBehavior", true,
     [](const RecordNode& node, HistoryData& history) {
       return read_text_field(node, history.end_behavior);
     }},
}};

}  // namespace

std::string default_end_behavior() { return "loop"; }

Result<HistoryData> history_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  return read_record(*tree, kHistoryFields, HistoryData{});
}

void write_history(JsonWriter& writer, const HistoryData& history) {
  writer.begin_object().key("lastOpened").optional_string(history.last_opened);
  writer.key("positions").begin_object();
  for (const auto& [anchor, page] : history.positions) writer.key(anchor).uint(page);
  writer.end_object().key("endBehavior").string(history.end_behavior).end_object();
}

}  // namespace kv
