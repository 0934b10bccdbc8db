#include "core/commands/decode_arg.h"

#include "core/base/base64_text.h"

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

// Null or absent is none.
template <typename T, typename Reader>
Result<std::optional<T>> decode_optional(const CommandCall& call, std::string_view key,
                                         Reader read) {
  auto member = find_member(call, key);
  if (!member) return std::move(member).take_error();
  if (*member == nullptr || (*member)->is_null()) return std::optional<T>();
  Result<T> value = read(**member);
  if (!value) return Err(invalid_args(call, key, value.error()));
  return std::optional<T>(std::move(value).value());
}

constexpr std::string_view kThumbnailExpected = "a Base64 JPEG thumbnail";

std::string invalid_thumbnail(const std::string& found) {
  return "invalid value: " + found + ", expected " + std::string(kThumbnailExpected);
}

// The size is known from the text's length, so an oversized one is refused
// before anything is decoded.
Result<CheckedThumbnail> read_thumbnail(const Json& value) {
  if (!value.is_string()) return Err(invalid_type(value, kThumbnailExpected));
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) return Err(invalid_thumbnail("an empty string"));
  auto size = base64_decoded_size(text);
  if (!size) return Err(invalid_thumbnail(size.error()));
  if (*size > kMaxGivenThumbnailBytes) {
    return Err("invalid length: " + std::to_string(*size) +
               " bytes, expected a thumbnail of at most " +
               std::to_string(kMaxGivenThumbnailBytes) + " bytes");
  }
  auto bytes = decode_base64(text);
  if (!bytes) return Err(invalid_thumbnail(bytes.error()));
  auto thumbnail = check_thumbnail(std::move(bytes).value());
  if (!thumbnail) return Err(invalid_thumbnail(thumbnail.error()));
  return thumbnail;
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
  return decode_optional<std::string>(call, key, read_json_string);
}

template <>
Result<ResizeSettings> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_required<ResizeSettings>(call, key, read_resize_settings);
}

template <>
Result<std::optional<CheckedThumbnail>> decode_arg(const CommandCall& call, std::string_view key) {
  return decode_optional<CheckedThumbnail>(call, key, read_thumbnail);
}

}  // namespace kv
