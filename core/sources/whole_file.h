// Reads a whole file into memory.
#pragma once

#include <filesystem>
#include <string>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// The file's bytes, or the system's error text alone (os_error_text).
Result<Bytes> read_whole_file(const std::filesystem::path& path);

// The same read into text, for files that are text: no second copy.
Result<std::string> read_whole_text_file(const std::filesystem::path& path);

}  // namespace kv
