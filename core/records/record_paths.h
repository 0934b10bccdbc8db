// Where the record files live. The environment is read again at every call:
// the base is APPDATA when it is set and valid UTF-8 (an empty value means the
// current folder), else XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, else "."; the records are in its folder "Korvelanth".
#pragma once

#include <filesystem>

namespace kv {

std::filesystem::path record_dir();

std::filesystem::path history_file_path();
std::filesystem::path settings_file_path();
std::filesystem::path shelf_file_path();
std::filesystem::path bookmarks_file_path();

}  // namespace kv
