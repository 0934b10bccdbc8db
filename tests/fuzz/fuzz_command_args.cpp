// Feeds arbitrary text as the JSON arguments of every command through the
// dispatcher's argument decoding: it must answer, never crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/json_parse.h"
#include "core/commands/decode_arg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<kv::Json> args = kv::parse_json(text);
  if (!args) return 0;
  const kv::CommandCall call{"fuzz", std::move(*args), kv::ReplyChannel(nullptr)};
  for (std::string_view key : {"path", "index", "settings", "anchor", "thumb"}) {
    (void)kv::decode_arg<std::string>(call, key);
    (void)kv::decode_arg<std::uint64_t>(call, key);
    (void)kv::decode_arg<std::uint32_t>(call, key);
    (void)kv::decode_arg<bool>(call, key);
    (void)kv::decode_arg<std::optional<std::string>>(call, key);
    (void)kv::decode_arg<kv::ResizeSettings>(call, key);
    (void)kv::decode_arg<std::optional<kv::CheckedThumbnail>>(call, key);
  }
  return 0;
}
