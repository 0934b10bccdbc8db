// Reads a whole file into memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/base/bytes.h"
#include "core/base/file_descriptor.h"
#include "core/base/result.h"
#include "core/sources/archives/entry_size_limit.h"

namespace kv {

// The most bytes a whole-file read takes, as many as one archive entry may
// unpack to (a folder's page is a whole file): a larger file fails at once,
// as an allocation that failed would.
inline constexpr std::size_t kMaxWholeFileBytes = kMaxEntryBytes;

// The file's bytes, or the system's error text alone (os_error_text), or
// kNotRegularFileText for what is not a regular file (open_regular_file) and
// for a file that holds more than 1 MiB beyond the size it reports.
Result<Bytes> read_whole_file(const std::filesystem::path& path);

// The same read of a file that open_regular_file opened.
Result<Bytes> read_whole_file(const RegularFile& file);

// The same read into text, for files that are text: no second copy.
Result<std::string> read_whole_text_file(const std::filesystem::path& path);

}  // namespace kv
