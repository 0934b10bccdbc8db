// Headers that the Rar library cannot read safely. It crashes on a RAR5 main
// header whose metadata record names the archive with an empty name, wherever
// in the block chain such a header stands, and past a damaged RAR5 header it
// may read on from anywhere; so every archive is walked before the library
// opens it, and one with either is refused.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace kv {

// Fails with "Archive header damaged" when a RAR5 header of the archive at
// `path` is damaged (cut off, out of bounds, its checksum wrong) or is one
// the library cannot read safely, and with kNotRegularFileText for what is not
// a regular file (a FIFO would hold the library's open for good); a file cut
// off inside an entry's data, one that cannot be opened or holds no Rar mark
// passes (the library reports those itself).
Status check_rar_headers(const std::filesystem::path& path);

// The same check over an archive's bytes, for tests and fuzzing.
Status check_rar_header_bytes(std::string_view archive);

}  // namespace kv
