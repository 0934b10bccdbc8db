// Paths are bytes; whatever reaches the front end is path text: the bytes as
// UTF-8 with U+FFFD in place of every ill-formed part.
#pragma once

#include <filesystem>
#include <string>

namespace kv {

std::string path_text(const std::filesystem::path& path);

// The last component of `path` as path text ("" when there is none).
std::string file_name_text(const std::filesystem::path& path);

}  // namespace kv
