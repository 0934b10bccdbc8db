// One row of the folder tree, the order of rows and their compact JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json_writer.h"

namespace kv {

struct TreeEntry {
  std::string name;  // path text of the entry's name
  std::string path;  // path text of the listed folder joined with the name
  bool is_dir = false;
  std::string kind;         // entry_kind(name, is_dir)
  std::uint64_t mtime = 0;  // whole seconds since 1970, 0 before 1970
  std::uint64_t size = 0;   // 0 for folders
};

// By `name` alone (natural order); folders and files are sorted separately by
// the caller.
void sort_tree_rows(std::vector<TreeEntry>& rows);

// {"name":..,"path":..,"isDir":..,"kind":..,"mtime":..,"size":..}
void serialize_tree_entry(const TreeEntry& entry, JsonWriter& writer);

// The compact JSON array of the rows, in their order.
std::string tree_entries_json(const std::vector<TreeEntry>& entries);

}  // namespace kv
