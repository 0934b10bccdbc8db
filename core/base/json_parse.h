// The one entry through which outside JSON text (command bodies, request
// bodies, the window-state file, record files) becomes a Json value.
// Thread-safe; no state.
#pragma once

#include <optional>
#include <string_view>

#include "core/base/json_reader.h"

namespace kv {

// The deepest nesting of arrays and objects accepted. Copying and comparing a
// Json value recurse once per level, so a deeper value could exhaust the
// stack; a strict reader of its own applies the same limit.
inline constexpr int kMaxJsonDepth = 128;

// The value of `text`, or none when `text` is not valid JSON or nests arrays
// and objects more than kMaxJsonDepth deep. No value deeper than the limit is
// ever built, so a refused text costs one linear pass.
std::optional<Json> parse_json(std::string_view text);

}  // namespace kv
