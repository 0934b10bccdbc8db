/*
 * Implements the strict scalar readers that the field tables use. Each reader checks that the node
 * is a scalar, then lets the JSON reader's typed read accept or reject its kind. The target is
 * assigned only on success, so a failed read leaves it unchanged.
 */
#include "core/records/record_fields.h"

namespace kv {

namespace {

Status kind_error(std::string_view expected) { return Err("expected " + std::string(expected)); }

bool is_scalar(const RecordNode& node) { return node.shape == RecordNode::Shape::kScalar; }

// Reads a scalar with one of the JSON reader's strict kind checks.
template <typename T, typename Read>
Status read_scalar(const RecordNode& node, T& out, Read read, std::string_view expected) {
  if (!is_scalar(node)) return kind_error(expected);
  auto value = read(node.scalar);
  // When the typed read fails, its own error is returned rather than kind_error's message.
  if (!value) return std::move(value).take_error();
  out = std::move(*value);
  return {};
}

}  // namespace

Status read_text_field(const RecordNode& node, std::string& out) {
  return read_scalar(node, out, read_json_string, "a string");
}

Status read_optional_text_field(const RecordNode& node, std::optional<std::string>& out) {
  // Only a scalar null clears the value. Any other node goes to the text reader, so a wrong kind
  // is reported as "expected a string".
  if (is_scalar(node) && node.scalar.is_null()) {
    out.reset();
    return {};
  }
  std::string text;
  // On failure `out` keeps its previous value.
  if (Status read = read_text_field(node, text); !read) return read;
  out = std::move(text);
  return {};
}

Status read_flag_field(const RecordNode& node, bool& out) {
  return read_scalar(node, out, read_json_bool, "a boolean");
}

Status read_u64_field(const RecordNode& node, std::uint64_t& out) {
  return read_scalar(node, out, read_json_u64, "u64");
}

Status read_f32_field(const RecordNode& node, float& out) {
  return read_scalar(node, out, read_json_f32, "f32");
}

}  // namespace kv
