// Fuzzes the record readers with whole file texts: no crash, no unbounded
// recursion, and whatever a reader accepts is written back and read again as
// the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
