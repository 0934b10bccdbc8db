// Zip archives over a file or over bytes in memory: entry names in
// central-directory order (files only) and the whole bytes of one entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

Result<std::vector<std::string>> list_zip_entries(const std::filesystem::path& path);
Result<Bytes> read_zip_entry(const std::filesystem::path& path, std::string_view name);
Result<std::vector<std::string>> list_zip_entries_from_bytes(std::span<const std::uint8_t> data);
Result<Bytes> read_zip_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name);

}  // namespace kv
