// The per-process folder that holds the current book's inner Rar archives:
// <temporary folder>/Korvelanth_nested/<process id>. Both folders are ours
// alone (mode 0700); one that is a link or belongs to another user is refused.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "core/base/result.h"

namespace kv {

std::filesystem::path nested_temp_dir_path();

// Creates the folder (and missing parents) unless it is already usable.
Result<std::filesystem::path> create_nested_temp_dir();

// Writes `data` whole to `file_name` inside the folder, replacing any file of
// that name; gives the operating system's text on failure.
Result<std::filesystem::path> write_nested_temp_file(const std::string& file_name,
                                                     std::span<const std::uint8_t> data);

// Removes the folder and everything in it without following links; every
// failure is ignored.
void remove_nested_temp_dir();

}  // namespace kv
