// Rar archives (RAR 1.5 to 5) through the UnRAR library. Every call opens the
// archive by path and closes it before returning; no password is ever given
// and a missing next volume fails the call.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/file_descriptor.h"
#include "core/base/result.h"
#include "core/sources/archives/encrypted_entries.h"
#include "core/sources/archives/rar_block_index.h"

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

// Reads entries of one non-solid Rar through its block index (built from the
// file at `path` as it is now): an entry's block alone, after the archive's
// own headers, is handed to the library as a small archive in memory, so the
// headers before it are never walked. One library handle serves read after
// read, in any order. Gives what read_rar_entry gives when it succeeds; fails
// with "エントリが見つかりません" when the index has no such entry or the
// block read is not `name`'s, and with the library's text otherwise. One
// thread at a time; `index` must outlive the reader.
class RarBlockReader {
 public:
  RarBlockReader(std::filesystem::path path, const RarBlockIndex& index);
  ~RarBlockReader();
  RarBlockReader(const RarBlockReader&) = delete;
  RarBlockReader& operator=(const RarBlockReader&) = delete;

  Result<Bytes> read(std::string_view name);

 private:
  struct Feed;  // the library handle and the file it reads

  Result<Bytes> read_through_feed(std::string_view name);

  const std::filesystem::path path_;
  const RarBlockIndex& index_;
  UniqueFd book_;
  std::unique_ptr<Feed> feed_;
};

// One entry read as by a RarBlockReader of its own.
Result<Bytes> read_rar_entry_alone(const std::filesystem::path& path, const RarBlockIndex& index,
                                   std::string_view name);

}  // namespace kv
