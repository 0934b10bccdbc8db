// Whole-file replacement that a crash cannot leave half-written.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace kv {

// Writes `contents` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`.
Status write_file_atomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace kv
