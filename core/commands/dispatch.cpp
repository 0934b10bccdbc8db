#include "core/commands/dispatch.h"

#include <exception>

#include "core/commands/blocking_pool.h"
#include "core/commands/command_table.h"
#include "core/commands/slow_commands.h"

namespace kv {

namespace {

// A quick command that throws instead of returning still gets one reply, and
// the main thread carries on.
CommandReply run_quick(const CommandSpec& spec, const CommandCall& call) {
  try {
    return spec.entry(call);
  } catch (const std::exception& e) {
    return CommandReply::error("command " + call.name + " failed: " + e.what());
  } catch (...) {
    return CommandReply::error("command " + call.name + " failed");
  }
}

}  // namespace

bool invoke_handler(CommandCall&& call) {
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::kQuick) {
    call.reply.send(run_quick(*spec, call));
  } else {
    run_slow_command(process_blocking_pool(), std::move(call), spec->entry);
  }
  return true;
}

std::string command_not_found_message(const std::string& name) {
  return "Command " + name + " not found";
}

}  // namespace kv
