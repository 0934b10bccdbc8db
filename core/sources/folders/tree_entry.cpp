#include "core/sources/folders/tree_entry.h"

#include "core/sources/natural_order.h"

namespace kv {

void sort_tree_rows(std::vector<TreeEntry>& rows) {
  sort_natural_by(rows, [](const TreeEntry& row) -> std::string_view { return row.name; });
}

void serialize_tree_entry(const TreeEntry& entry, JsonWriter& writer) {
  writer.begin_object();
  writer.key("name").string(entry.name);
  writer.key("path").string(entry.path);
  writer.key("isDir").boolean(entry.is_dir);
  writer.key("kind").string(entry.kind);
  writer.key("mtime").uint(entry.mtime);
  writer.key("size").uint(entry.size);
  writer.end_object();
}

std::string tree_entries_json(const std::vector<TreeEntry>& entries) {
  JsonWriter writer(JsonLayout::kCompact);
  writer.begin_array();
  for (const TreeEntry& entry : entries) serialize_tree_entry(entry, writer);
  writer.end_array();
  return writer.take();
}

}  // namespace kv
