// Headers that the Rar library cannot read safely. It crashes on a RAR5 main
// header whose metadata record names the archive with an empty name, wherever
// in the block chain such a header stands, so every archive is walked for
// one before the library opens it.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace kv {

// Fails with "Archive header damaged" when a header of the archive at `path`
// is one the library cannot read safely; a file that cannot be read or holds
// no Rar mark passes (the library reports those itself).
Status check_rar_headers(const std::filesystem::path& path);

// The same check over an archive's bytes, for tests and fuzzing.
Status check_rar_header_bytes(std::string_view archive);

}  // namespace kv
