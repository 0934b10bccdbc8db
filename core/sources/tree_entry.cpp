#include "core/sources/tree_entry.h"

namespace kv {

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
