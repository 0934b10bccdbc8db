// Argument decoding. Each argument has a fixed key and kind; the kind is the
// decoded C++ type: std::string, std::uint64_t, std::uint32_t, bool,
// std::optional<std::string> (null or absent is none), ResizeSettings or
// std::optional<CheckedThumbnail> (a Base64 JPEG; null or absent is none).
// Failures read "invalid args `KEY` for command `NAME`: REASON".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/base/result.h"
#include "core/commands/command_call.h"
#include "core/imaging/thumbnail_check.h"
#include "core/records/resize_settings.h"

namespace kv {

template <typename T>
Result<T> decode_arg(const CommandCall& call, std::string_view key);

template <>
Result<std::string> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<std::uint64_t> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<std::uint32_t> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<bool> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<std::optional<std::string>> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<ResizeSettings> decode_arg(const CommandCall& call, std::string_view key);
template <>
Result<std::optional<CheckedThumbnail>> decode_arg(const CommandCall& call, std::string_view key);

// Decodes the arguments in order and stops at the first failure, so later
// arguments are never examined.
template <typename... Ts>
Result<std::tuple<Ts...>> decode_args(const CommandCall& call,
                                      const std::array<std::string_view, sizeof...(Ts)>& keys) {
  std::tuple<std::optional<Ts>...> decoded;
  std::string failure;
  const bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ([&] {
      auto value = decode_arg<Ts>(call, keys[I]);
      if (!value) {
        failure = value.error();
        return false;
      }
      std::get<I>(decoded) = std::move(value).value();
      return true;
    }() && ...);
  }
  (std::index_sequence_for<Ts...>{});
  if (!ok) return Err(std::move(failure));
  return std::apply([](auto&&... values) { return std::tuple<Ts...>{std::move(*values)...}; },
                    std::move(decoded));
}

}  // namespace kv

namespace kv {

// Decodes the arguments named by `keys` and replies what `operation` makes of
// them; the first argument failure is the reply instead.
template <typename... Ts, typename Operation>
CommandReply with_args(const CommandCall& call,
                       const std::array<std::string_view, sizeof...(Ts)>& keys,
                       Operation&& operation) {
  auto args = decode_args<Ts...>(call, keys);
  if (!args) return CommandReply::error(args.error());
  return std::apply(std::forward<Operation>(operation), std::move(*args));
}

}  // namespace kv
