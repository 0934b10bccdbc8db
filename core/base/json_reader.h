// Reading typed values out of parsed JSON with the reader's standard reasons:
// "invalid type: <found>, expected <wanted>" and
// "invalid value: <found>, expected <wanted>".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace kv {

using Json = nlohmann::ordered_json;

// What a value is, for messages: null, boolean `true`, integer `5`,
// floating point `3.0`, string "x", sequence, map.
std::string describe_json_value(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);

Result<std::string> read_json_string(const Json& value);
Result<std::uint64_t> read_json_u64(const Json& value);
Result<std::uint32_t> read_json_u32(const Json& value);
Result<bool> read_json_bool(const Json& value);
// Any JSON number, integer or not, as the nearest 32-bit float.
Result<float> read_json_f32(const Json& value);

}  // namespace kv
