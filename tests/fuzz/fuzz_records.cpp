// Fuzzes the record readers with whole file texts: no crash, no unbounded
// recursion, and whatever a reader accepts is written back and read again as
// the same value. The quick syntax check that stands before the parser must
// agree with it: it passes every text the parser accepts, and a text it
// passes fails in the parser only for a number beyond the double range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/base/json_reader.h"
#include "core/base/json_syntax.h"
#include "core/base/json_writer.h"
#include "core/records/bookmark_record.h"
#include "core/records/history_record.h"
#include "core/records/settings_record.h"
#include "core/records/shelf_record.h"

namespace {

template <typename Value, typename Write, typename Read>
void check_round_trip(const Value& value, Write write, Read read) {
  kv::JsonWriter writer(kv::JsonLayout::kPretty);
  write(writer, value);
  auto again = read(writer.text());
  if (!again.ok() || !(*again == value)) std::abort();
}

// Accepts every event and keeps the id of the parser's error.
struct ErrorOnly {
  int error_id = 0;
  bool null() { return true; }
  bool boolean(bool /*flag*/) { return true; }
  bool number_integer(kv::Json::number_integer_t /*number*/) { return true; }
  bool number_unsigned(kv::Json::number_unsigned_t /*number*/) { return true; }
  bool number_float(kv::Json::number_float_t /*number*/, const kv::Json::string_t& /*text*/) {
    return true;
  }
  bool string(kv::Json::string_t& /*text*/) { return true; }
  bool binary(kv::Json::binary_t& /*bytes*/) { return true; }
  bool start_object(std::size_t /*size*/) { return true; }
  bool key(kv::Json::string_t& /*name*/) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t /*size*/) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& error) {
    error_id = error.id;
    return false;
  }
};

// The parser's id of an out-of-range number.
constexpr int kNumberOverflow = 406;

void check_syntax_against_parser(std::string_view text) {
  // The parser passes over a byte-order mark and stops at a NUL byte.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return;
  const bool passed = kv::check_json_syntax(text, std::numeric_limits<std::size_t>::max()) ==
                      kv::JsonSyntax::kValue;
  ErrorOnly parsed;
  const bool accepted =
      kv::Json::sax_parse(text.begin(), text.end(), &parsed, nlohmann::detail::input_format_t::json,
                          /*strict=*/true, /*ignore_comments=*/false);
  if (accepted && !passed) std::abort();
  if (passed && !accepted && parsed.error_id != kNumberOverflow) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_syntax_against_parser(text);
  if (auto history = kv::history_from_json(text); history.ok()) {
    check_round_trip(*history, kv::write_history, kv::history_from_json);
  }
  // An unsharp beyond the float range is written as null, which reads as no
  // settings at all.
  if (auto settings = kv::settings_from_json(text);
      settings.ok() && std::isfinite(settings->unsharp)) {
    check_round_trip(*settings, kv::write_resize_settings, kv::settings_from_json);
  }
  if (auto shelf = kv::shelf_from_json(text); shelf.ok()) {
    check_round_trip(*shelf, kv::write_shelf, kv::shelf_from_json);
  }
  if (auto bookmarks = kv::bookmarks_from_json(text); bookmarks.ok()) {
    check_round_trip(*bookmarks, kv::write_bookmarks, kv::bookmarks_from_json);
  }
  return 0;
}
