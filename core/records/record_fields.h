// Reading one record out of a parsed record file by the rules every store
// shares: the object form (keys in any order, unknown keys skipped, a repeated
// key an error, required keys checked) or the array form (values in key order,
// trailing fields that have a default may be left out), and strict value kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/result.h"
#include "core/records/record_text.h"

namespace kv {

// Text: a JSON string only.
Status read_text_field(const RecordNode& node, std::string& out);
// Optional text: a string, or null for none.
Status read_optional_text_field(const RecordNode& node, std::optional<std::string>& out);
// Flag: true or false only.
Status read_flag_field(const RecordNode& node, bool& out);
// Unsigned integer: 0 to 2^64 - 1 written without fraction or exponent.
Status read_u64_field(const RecordNode& node, std::uint64_t& out);
// 32-bit float: any number, the nearest float (infinity beyond the range).
Status read_f32_field(const RecordNode& node, float& out);

template <typename Record>
struct RecordField {
  std::string_view key;
  bool has_default;  // may be absent; the record then keeps its initial value
  Status (*read)(const RecordNode& node, Record& record);
};

// Fills `record` (holding the defaults) from `node`. Fields are listed in the
// writer's key order, which is also the order of the array form.
template <typename Record, std::size_t N>
Result<Record> read_record(const RecordNode& node, const std::array<RecordField<Record>, N>& fields,
                           Record record) {
  std::array<bool, N> seen{};
  if (node.shape == RecordNode::Shape::kObject) {
    std::unordered_set<std::string_view> keys;
    for (const auto& [key, value] : node.members) {
      if (!keys.insert(key).second) return Err("duplicate key `" + key + "`");
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].key != key) continue;
        if (Status read = fields[i].read(value, record); !read) return std::move(read).take_error();
        seen[i] = true;
      }
    }
  } else if (node.shape == RecordNode::Shape::kArray) {
    if (node.elements.size() > N) return Err("more values than the record has fields");
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
      if (Status read = fields[i].read(node.elements[i], record); !read) {
        return std::move(read).take_error();
      }
      seen[i] = true;
    }
  } else {
    return Err("a record must be an object or an array");
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && !fields[i].has_default) {
      return Err("missing field `" + std::string(fields[i].key) + "`");
    }
  }
  return record;
}

// A list of records: an array whose every element reads as one record with
// no defaults; one bad element fails the whole list.
template <typename Record, std::size_t N>
Result<std::vector<Record>> read_record_list(const RecordNode& node,
                                             const std::array<RecordField<Record>, N>& fields) {
  if (node.shape != RecordNode::Shape::kArray) return Err("a record list must be an array");
  std::vector<Record> records;
  records.reserve(node.elements.size());
  for (const RecordNode& element : node.elements) {
    auto record = read_record(element, fields, Record{});
    if (!record) return std::move(record).take_error();
    records.push_back(std::move(record).value());
  }
  return records;
}

}  // namespace kv
