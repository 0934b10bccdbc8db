// Reading a file whole into memory.
#pragma once

#include <filesystem>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

// The file's bytes, or the file-system error text (a folder fails too).
Result<Bytes> read_whole_file(const std::filesystem::path& path);

}  // namespace kv
