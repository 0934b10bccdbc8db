/*
 * Routes archive work by ArchiveKind: detect_format maps a name's extension to a kind, and the
 * list and read functions switch on that kind to the Zip, Rar or 7z reader, or read a plain file
 * for a folder book.
 */
#include "core/sources/archives/archive_entry.h"

#include <array>

#include "core/base/ascii.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/whole_file.h"

namespace kv {
namespace {

constexpr char kUnsupportedFormat[] = "対応していないファイル形式です（Zip/Rar/7z）";

struct Extension {
  std::string_view suffix;
  ArchiveKind kind;
};

constexpr std::array<Extension, 6> kExtensions{{
    {".zip", ArchiveKind::kZip},
    {".cbz", ArchiveKind::kZip},
    {".rar", ArchiveKind::kRar},
    {".cbr", ArchiveKind::kRar},
    {".7z", ArchiveKind::kSevenZip},
    {".cb7", ArchiveKind::kSevenZip},
}};

}  // namespace

Result<ArchiveKind> detect_format(std::string_view name) {
  // Longer than three bytes: a bare ".zip" counts, ".7z" is the one
  // three-byte name that does.
  if (name.size() > 3) {
    // The first matching suffix wins; for example "Vol1.CBR" matches ".cbr" and is Rar.
    for (const Extension& extension : kExtensions) {
      if (ends_with_ascii_nocase(name, extension.suffix)) {
        return extension.kind;
      }
    }
  } else if (equals_ascii_nocase(name, ".7z")) {
    return ArchiveKind::kSevenZip;
  }
  return Err(kUnsupportedFormat);
}

Result<std::vector<std::string>> list_archive_entries(const std::filesystem::path& path,
                                                      ArchiveKind kind,
                                                      RefuseEncrypted refuse_encrypted) {
  switch (kind) {
    case ArchiveKind::kZip:
      return list_zip_entries(path);
    case ArchiveKind::kRar:
      return list_rar_entries(path, refuse_encrypted);
    case ArchiveKind::kSevenZip:
      return list_7z_entries(path, refuse_encrypted);
    // A folder has no listing here and falls through to the unsupported-format error.
    case ArchiveKind::kFolder:
      break;
  }
  return Err(kUnsupportedFormat);
}

Result<Bytes> read_archive_entry(const std::filesystem::path& path, ArchiveKind kind,
                                 std::string_view name) {
  switch (kind) {
    case ArchiveKind::kZip:
      return read_zip_entry(path, name);
    case ArchiveKind::kRar:
      return read_rar_entry(path, name);
    case ArchiveKind::kSevenZip:
      return read_7z_entry(path, name);
    case ArchiveKind::kFolder:
      return read_whole_file(std::filesystem::path(name));
  }
  // Reached only for a kind outside the four enumerators.
  return Err(kUnsupportedFormat);
}

std::string sanitize_entry_name(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    // Each separator is replaced byte for byte, so "a/b:c" becomes "a_b_c", and the bytes of
    // multi-byte UTF-8 characters, all above 0x7F, pass through unchanged.
    if (c == '/' || c == ':' || c == '\\' || c == '\0') {
      c = '_';
    }
  }
  // Only dots (or nothing) would name the temporary folder itself or its parent.
  if (safe.empty()) {
    return "_";
  }
  // Three or more dots form an ordinary name and are kept, so "..." comes back as it is.
  if (safe == "." || safe == "..") {
    return std::string(safe.size(), '_');
  }
  return safe;
}

}  // namespace kv
