/*
 * Maps HistoryData to its JSON through the shared field table. lastOpened and endBehavior are
 * member fields with defaults, so a missing key keeps the default, such as "loop". positions, a
 * map, has its own reader and writer and no default.
 */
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
    // operator[] creates the entry as 0 before the read fills it. A failed read returns at once
    // and fails the whole parse.
    if (Status read = read_u64_field(page, history.positions[anchor]); !read) return read;
  }
  return {};
}

void write_positions(JsonWriter& writer, const HistoryData& history) {
  writer.begin_object();
  for (const auto& [anchor, page] : history.positions) writer.key(anchor).uint(page);
  writer.end_object();
}

const std::array<RecordField<HistoryData>, 3> kHistoryFields = {{
    record_field<&HistoryData::last_opened>("lastOpened", true),
    {"positions", false, read_positions, write_positions},
    record_field<&HistoryData::end_behavior>("endBehavior", true),
}};

}  // namespace

std::string default_end_behavior() { return "loop"; }

Result<HistoryData> history_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  return read_record(*tree, kHistoryFields, HistoryData{});
}

void write_history(JsonWriter& writer, const HistoryData& history) {
  write_record(writer, history, kHistoryFields);
}

}  // namespace kv
