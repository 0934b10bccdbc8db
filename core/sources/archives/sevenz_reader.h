// 7z archives through libarchive, over a file or over bytes in memory. No
// password is ever given: encrypted archives and entries fail with the
// library's description.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/encrypted_entries.h"

namespace kv {

// Entry names in archive order, directories left out, empty files kept. Any
// failure gives "7zを読めません: " + the library's description; an encrypted
// entry that `refuse_encrypted` refuses fails with the description that
// reading it gives.
Result<std::vector<std::string>> list_7z_entries(const std::filesystem::path& path,
                                                 RefuseEncrypted refuse_encrypted = nullptr);
Result<std::vector<std::string>> list_7z_entries_from_bytes(
    std::span<const std::uint8_t> data, RefuseEncrypted refuse_encrypted = nullptr);

// The bytes of the first non-directory entry named exactly `name`; the
// entries before it are decoded and discarded. No match gives
// "エントリが見つかりません". Over a file every failure gives the library's
// description alone; over bytes an archive that cannot be opened gives
// "7zを読めません: " + the description.
Result<Bytes> read_7z_entry(const std::filesystem::path& path, std::string_view name);
Result<Bytes> read_7z_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name);

// Whether passing the archive's first entries (about a mebibyte of them)
// takes a seek rather than decoding them: the archive is not solid, or its
// solid blocks are too small for decoded pages to be worth keeping. False
// when it cannot tell (entries that compress well, a small archive, errors).
bool sevenz_passes_by_seeking(const std::filesystem::path& path);

}  // namespace kv
