// Text files: the enclosed texts of a book, stand-alone text files read as
// decoded text, and any file read as raw bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/folders/folder_listing.h"

namespace kv {

// The largest text read as text, enclosed or not. A text's reply may take six
// times its size (a control byte is sent as "\u0001"), so the limit keeps the
// reply and the work on it small; a larger text is refused with
// kTextTooLarge, a file before it is read.
inline constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
inline constexpr char kTextTooLarge[] = "テキストファイルが大きすぎます（16 MiBまで）";

// Filters `names` in place to those that pass is_text_name, keeping order.
void keep_text_names(std::vector<std::string>& names);

// The next entry of `listing` that is a file (links followed) with a valid
// UTF-8 text name; nullopt when the listing ends. Failed entries are skipped;
// a failed directory read cannot be stepped over and ends the listing.
std::optional<std::string> next_text_file_name(FolderListing& listing);

// Every name next_text_file_name yields, in listing order.
std::vector<std::string> list_folder_text_files(FolderListing& listing);

// The enclosed texts of a folder book: its text files (no subfolders), in
// natural order, or the file-system error text when it cannot be listed.
Result<std::vector<std::string>> list_folder_texts(const std::filesystem::path& folder);

// The enclosed texts of an archive book from its entry names (no folders), in
// natural order.
std::vector<std::string> archive_text_names(std::vector<std::string> entry_names);

// The decoded text of the file `name` directly in `folder`, kTextTooLarge, or
// the bare file-system error text. A name with a folder part (or a NUL) is not one of
// the folder's texts and fails as a missing file.
Result<std::string> read_folder_text(const std::filesystem::path& folder, const std::string& name);

// decode_text_bytes of a text within kMaxTextBytes, or kTextTooLarge.
Result<std::string> decode_text_within_limit(const Bytes& bytes);

// The decoded text of the file, or "ファイルを読めません: " and the error text
// (kTextTooLarge for a file above kMaxTextBytes).
Result<std::string> read_text_file_task(const std::string& path);

// The file's bytes unchanged, or "ファイルを読めません: " and the error text.
Result<Bytes> read_file_bytes_task(const std::string& path);

}  // namespace kv
