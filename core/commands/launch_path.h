// The path the program was started with: the first argument after the
// program path, recorded once at start.
#pragma once

#include <optional>
#include <string>

namespace kv {

// Records the process arguments; called once by each program's main().
void set_launch_args(int argc, const char* const* argv);

// The first argument after the program path, as path text; none when absent.
std::optional<std::string> get_launch_path();

}  // namespace kv
