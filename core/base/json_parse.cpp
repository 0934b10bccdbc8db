#include "core/base/json_parse.h"

namespace kv {

std::optional<Json> parse_json(std::string_view text) {
  bool too_deep = false;
  // `depth` counts the containers around the one starting; discarding it
  // keeps the parser from building it or anything inside it.
  const Json::parser_callback_t refuse_deep = [&too_deep](int depth, Json::parse_event_t event,
                                                          Json& /*parsed*/) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxJsonDepth) too_deep = true;
    return !too_deep;
  };
  Json parsed = Json::parse(text, refuse_deep, /*allow_exceptions=*/false);
  if (too_deep || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace kv
