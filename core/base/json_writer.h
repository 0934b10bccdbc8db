// JSON text in the two layouts the program writes: compact for command replies
// and pretty (two-space indent, no trailing line break) for record files.
// Strings are written as UTF-8 with only '"', '\\' and U+0000..U+001F escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class JsonLayout { kCompact, kPretty };

class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::kCompact) : layout_(layout) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // Starts an object member; the next value call writes its value.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& uint(std::uint64_t number);
  JsonWriter& f32(float number);
  JsonWriter& boolean(bool flag);
  JsonWriter& null();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();

  JsonLayout layout_;
  std::string out_;
  std::vector<std::size_t> members_;  // members written so far, per open container
  bool after_key_ = false;
};

// Appends `text` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view text);

// The shortest text that reads back as the same float, with ".0" on whole
// numbers; "null" when not finite.
std::string format_f32(float number);

// The same rule for a double (used to describe argument values).
std::string format_f64(double number);

}  // namespace kv
