// The history record: the page last saved for each book, the book saved last
// and the end-of-book behaviour, and its "history.json" text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace kv {

// "loop": the end of a book goes back to its first page.
std::string default_end_behavior();

struct HistoryData {
  std::optional<std::string> last_opened;
  // Anchor to 0-based page, anchors compared byte for byte.
  std::unordered_map<std::string, std::uint64_t> positions;
  std::string end_behavior = default_end_behavior();

  bool operator==(const HistoryData&) const = default;
};

// The whole file text; any failure is an error (the caller takes the default).
Result<HistoryData> history_from_json(std::string_view text);

// Keys `lastOpened`, `positions`, `endBehavior` in that order.
void write_history(JsonWriter& writer, const HistoryData& history);

}  // namespace kv
