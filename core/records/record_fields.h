// Reading one record out of a parsed record file by the rules every store
// shares: the object form (keys in any order, unknown keys skipped, a repeated
// key an error, required keys checked) or the array form (values in key order,
// trailing fields that have a default may be left out), and strict value kinds.
// Writing one from the same table of fields: an object with every field in the
// table's order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/json_writer.h"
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

// The value kinds above by the member's type, for record_field.
inline Status read_field(const RecordNode& node, std::string& out) {
  return read_text_field(node, out);
}
inline Status read_field(const RecordNode& node, std::optional<std::string>& out) {
  return read_optional_text_field(node, out);
}
inline Status read_field(const RecordNode& node, bool& out) { return read_flag_field(node, out); }
inline Status read_field(const RecordNode& node, std::uint64_t& out) {
  return read_u64_field(node, out);
}
inline Status read_field(const RecordNode& node, float& out) { return read_f32_field(node, out); }

inline void write_field(JsonWriter& writer, const std::string& value) { writer.string(value); }
inline void write_field(JsonWriter& writer, const std::optional<std::string>& value) {
  writer.optional_string(value);
}
inline void write_field(JsonWriter& writer, bool value) { writer.boolean(value); }
inline void write_field(JsonWriter& writer, std::uint64_t value) { writer.uint(value); }
inline void write_field(JsonWriter& writer, float value) { writer.f32(value); }

template <typename Record>
struct RecordField {
  std::string_view key;
  bool has_default;  // may be absent; the record then keeps its initial value
  Status (*read)(const RecordNode& node, Record& record);
  void (*write)(JsonWriter& writer, const Record& record);  // the value alone
};

template <typename Member>
struct MemberPointer;
template <typename Record, typename Value>
struct MemberPointer<Value Record::*> {
  using Owner = Record;
};

// The field stored in `Member`, read and written by the member's type.
template <auto Member>
constexpr RecordField<typename MemberPointer<decltype(Member)>::Owner> record_field(
    std::string_view key, bool has_default = false) {
  using Record = typename MemberPointer<decltype(Member)>::Owner;
  return {key, has_default,
          [](const RecordNode& node, Record& record) { return read_field(node, record.*Member); },
          [](JsonWriter& writer, const Record& record) { write_field(writer, record.*Member); }};
}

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

// `record` as an object of every field, keys in the table's order.
template <typename Record, std::size_t N>
void write_record(JsonWriter& writer, const Record& record,
                  const std::array<RecordField<Record>, N>& fields) {
  writer.begin_object();
  for (const RecordField<Record>& field : fields) {
    writer.key(field.key);
    field.write(writer, record);
  }
  writer.end_object();
}

// An array of `records`, each as write_record writes it.
template <typename Record, std::size_t N>
void write_record_list(JsonWriter& writer, const std::vector<Record>& records,
                       const std::array<RecordField<Record>, N>& fields) {
  writer.begin_array();
  for (const Record& record : records) write_record(writer, record, fields);
  writer.end_array();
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
