#include "core/base/json_reader.h"

#include <cmath>
#include <limits>

#include "core/base/json_writer.h"

namespace kv {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_f64(value.get<double>()) + "`";
    case Json::value_t::string: {
      std::string text = "string ";
      append_json_string(text, value.get_ref<const std::string&>());
      return text;
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unknown value";
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

Result<std::string> read_json_string(const Json& value) {
  if (!value.is_string()) return Err(invalid_type(value, "a string"));
  return value.get<std::string>();
}

namespace {

// Integers only: the parser keeps fractions, exponents and numbers beyond
// 64 bits as floating point, which no integer kind accepts.
Result<std::uint64_t> read_unsigned_up_to(const Json& value, std::uint64_t max,
                                          std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) return Err(invalid_value(value, expected));
    return number;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > max) {
      return Err(invalid_value(value, expected));
    }
    return static_cast<std::uint64_t>(number);
  }
  return Err(invalid_type(value, expected));
}

}  // namespace

Result<std::uint64_t> read_json_u64(const Json& value) {
  return read_unsigned_up_to(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

Result<std::uint32_t> read_json_u32(const Json& value) {
  auto number = read_unsigned_up_to(value, std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!number) return std::move(number).take_error();
  return static_cast<std::uint32_t>(*number);
}

Result<bool> read_json_bool(const Json& value) {
  if (!value.is_boolean()) return Err(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<float> read_json_f32(const Json& value) {
  if (!value.is_number()) return Err(invalid_type(value, "f32"));
  const double number = value.get<double>();
  // Beyond FLT_MAX plus half an ulp the nearest float is infinity.
  constexpr double kOverflow = 3.4028235677973366e38;
  if (std::fabs(number) >= kOverflow) {
    return std::signbit(number) ? -std::numeric_limits<float>::infinity()
                                : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(number);
}

}  // namespace kv
