#include "core/commands/decode_arg.h"

namespace kv {

namespace {

std::string invalid_args(const CommandCall& call, std::string_view key, const std::string& reason) {
  return "invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + reason;
}

// The member named `key`, or nullptr when the arguments have none.
Result<const Json*> find_member(const CommandCall& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.args)) {
    return Err(invalid_args(call, key,
                            "command " + call.name + " expected a value for key " +
                                std::string(key) + " but the IPC call used a bytes payload"));
  }
  const Json& args = std::get<Json>(call.args);
  if (!args.is_object()) return nullptr;
  const auto member = args.find(std::string(key));
  if (member == args.end()) return nullptr;
  return &*member;
}

template <typename T, typename Reader>
Result<T> decode_required(const CommandCall& call, std::string_view key, Reader read) {
  auto member = find_member(call, key);
  if (!member) return std::move(member).take_error();
  if (*member == nullptr) {
    return Err(invalid_args(call, key,
                            "command " + call.name + " missing required key " + std::string(key)));
  }
  Result<T> value = read(**member);
  if (!value) return Err(invalid_args(call, key, value.error()));
  return value;
}

}  // namespace

template <>
Result<std::string> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<std::string>(call, key, read_json_string);
}

template <>
Result<std::uint64_t> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<std::uint64_t>(call, key, read_json_u64);
}

template <>
Result<std::uint32_t> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<std::uint32_t>(call, key, read_json_u32);
}

template <>
Result<bool> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<bool>(call, key, read_json_bool);
}

template <>
Result<std::optional<std::string>> decode_arg(const CommandCall& call, std::string_view key) {
  auto member = find_member(call, key);
  if (!member) return std::move(member).take_error();
  if (*member == nullptr || (*member)->is_null()) return std::optional<std::string>();
  auto text = read_json_string(**member);
  if (!text) return Err(invalid_args(call, key, text.error()));
  return std::optional<std::string>(std::move(*text));
}

template <>
Result<ResizeSettings> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<ResizeSettings>(call, key, read_resize_settings);
}

}  // namespace kv
