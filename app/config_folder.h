// The shell's application-configuration folder, which holds the window state.
#pragma once

#include <filesystem>

#include "core/base/result.h"

namespace kv::app {

// $XDG_CONFIG_HOME/<application id>, or ~/.config/<application id> when that
// variable is unset or not an absolute path.
Result<std::filesystem::path> application_config_folder();

}  // namespace kv::app
