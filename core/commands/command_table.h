// The program's 29 commands: each name, whether it runs on the calling thread
// (quick) or on the blocking pool (slow), and its entry operation.
#pragma once

#include <string_view>

#include "core/commands/command_call.h"

namespace kv {

enum class CommandMode { kQuick, kSlow };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandEntry entry;
};

// The command with exactly this name (byte for byte), or nullptr.
const CommandSpec* find_command(std::string_view name);

}  // namespace kv
