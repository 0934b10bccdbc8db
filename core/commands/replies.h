// Reply encoders for the shapes several commands share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/json_writer.h"
#include "core/base/result.h"
#include "core/commands/command_call.h"

namespace kv {

inline CommandReply json_reply(JsonWriter&& writer) { return CommandReply::json(writer.take()); }

CommandReply null_reply();
CommandReply flag_reply(bool flag);
CommandReply text_reply(const std::string& text);
CommandReply optional_text_reply(const std::optional<std::string>& text);
CommandReply string_list_reply(const std::vector<std::string>& list);

// The operation's error unchanged, or `encode` of its value.
template <typename T, typename Encode>
CommandReply reply_with(Result<T>&& result, Encode encode) {
  if (!result) return CommandReply::error(result.error());
  return encode(std::move(result).value());
}

}  // namespace kv
