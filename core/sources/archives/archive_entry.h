// The one door to the inside of book files: the kind of an archive from its
// name, listing by kind, reading one entry of a book of any kind, and a safe
// file name for an inner archive written to disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/archive_kind.h"
#include "core/sources/archives/encrypted_entries.h"

namespace kv {

// Zip for ".zip"/".cbz", Rar for ".rar"/".cbr", SevenZip for ".7z"/".cb7"
// (ASCII case ignored; the name ".7z" alone counts), otherwise
// "対応していないファイル形式です（Zip/Rar/7z）". The content is never looked at.
Result<ArchiveKind> detect_format(std::string_view name);

// Entry names of a Zip, Rar or 7z file in archive order, files only. A Zip
// listing refuses every encrypted entry; Rar and 7z listings refuse those
// that `refuse_encrypted` names.
Result<std::vector<std::string>> list_archive_entries(const std::filesystem::path& path,
                                                      ArchiveKind kind,
                                                      RefuseEncrypted refuse_encrypted = nullptr);

// The whole bytes of entry `name` of the book at `path`. For a Folder book
// `name` is the file's full path and `path` is not used. Errors are the
// reader's or the system's text alone.
Result<Bytes> read_archive_entry(const std::filesystem::path& path, ArchiveKind kind,
                                 std::string_view name);

// `name` with every "/", ":" and "\" (and NUL) replaced by "_", usable as one
// file-name component; "", "." and ".." come back as "_", "_" and "__" so the
// result never names the folder it is placed in or its parent.
std::string sanitize_entry_name(std::string_view name);

}  // namespace kv
