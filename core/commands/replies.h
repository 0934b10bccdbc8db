// Reply encoders for the shapes several commands share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/json_writer.h"
#include "core/commands/command_call.h"

namespace kv {

inline CommandReply json_reply(JsonWriter&& writer) { return CommandReply::json(writer.take()); }

CommandReply null_reply();
CommandReply flag_reply(bool flag);
CommandReply text_reply(const std::string& text);
CommandReply optional_text_reply(const std::optional<std::string>& text);
CommandReply string_list_reply(const std::vector<std::string>& list);

// The reply of a command whose operation is not part of this build yet.
CommandReply not_available_reply(const CommandCall& call);

}  // namespace kv
