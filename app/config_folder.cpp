#include "app/config_folder.h"

#include <cstdlib>

#include "shell/identity.h"

namespace kv::app {

Result<std::filesystem::path> application_config_folder() {
  std::filesystem::path base;
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && std::filesystem::path(config_home).is_absolute()) {
    base = config_home;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      return Err("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
    }
    base = std::filesystem::path(home) / ".config";
  }
  return base / shell::kApplicationId;
}

}  // namespace kv::app
