#include "core/commands/launch_path.h"

#include <mutex>
#include <vector>

#include "core/base/utf8.h"

namespace kv {

namespace {

struct LaunchArgs {
  std::mutex mutex;
  std::vector<std::string> args;
};

LaunchArgs& launch_args() {
  static LaunchArgs args;
  return args;
}

}  // namespace

void set_launch_args(int argc, const char* const* argv) {
  LaunchArgs& launch = launch_args();
  std::lock_guard lock(launch.mutex);
  launch.args.assign(argv, argv + argc);
}

std::optional<std::string> get_launch_path() {
  LaunchArgs& launch = launch_args();
  std::lock_guard lock(launch.mutex);
  if (launch.args.size() < 2) return std::nullopt;
  return repair_utf8(launch.args[1]);
}

}  // namespace kv
