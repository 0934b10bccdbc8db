// The single entry of every command call.
#pragma once

#include "core/commands/command_call.h"

namespace kv {

// True when `call.name` is one of the program's commands: a quick command has
// been answered when this returns, a slow one will be answered from the
// blocking pool. False for any other name; the call is left unanswered and the
// shell replies "Command <name> not found".
bool invoke_handler(CommandCall&& call);

// The shell's reply to a name invoke_handler does not know.
std::string command_not_found_message(const std::string& name);

}  // namespace kv
