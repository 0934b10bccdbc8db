// Rar archives (RAR 1.5 to 5) through the UnRAR library. Every call opens the
// archive by path and closes it before returning; no password is ever given
// and a missing next volume fails the call.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/encrypted_entries.h"

namespace kv {

// Entry names in header order, directories left out. An archive that cannot
// be opened gives "Rarを読めません: " + the library's text; a failure while
// walking the headers gives the library's text alone, and so does an encrypted
// entry that `refuse_encrypted` refuses: "Password for encrypted archive not
// specified", as reading it would say.
Result<std::vector<std::string>> list_rar_entries(const std::filesystem::path& path,
                                                  RefuseEncrypted refuse_encrypted = nullptr);

// The bytes of the first entry, in header order, whose name equals `name`
// exactly. Failures give the library's text alone; no match gives
// "エントリが見つかりません".
Result<Bytes> read_rar_entry(const std::filesystem::path& path, std::string_view name);

}  // namespace kv
