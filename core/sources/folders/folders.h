// The folder side of the book sources: which folder a path stands for, image
// listings, subfolder test, sibling volumes, folder-tree rows and parents.
// Paths are bytes; every path or name handed out is path text. File-system
// failures are the error text of the failed operation, with no prefix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/sources/folders/tree_entry.h"

namespace kv {

// `path` itself when it is a folder (links followed), else its parent (not
// tested for existence; possibly empty), else "親フォルダが見つかりません".
Result<std::filesystem::path> folder_of_path(const std::filesystem::path& path);

// Full paths of the image files in `folder`, in listing order. Flat: any
// listing error is the result. Recursive: depth first over every folder below,
// links to folders listed but not entered, every error skipped; never fails.
Result<std::vector<std::string>> list_folder_images(const std::filesystem::path& folder,
                                                    bool recursive);

// True at the first entry that is a folder (links followed).
Result<bool> folder_has_subfolders(const std::filesystem::path& folder);

// The folders and archive-named entries beside `anchor`, in natural order.
Result<std::vector<std::string>> list_sibling_volumes(const std::string& anchor);

// The parent of `path` as path text; nullopt when it has none or it is empty.
// Pure text work.
std::optional<std::string> get_parent_dir(const std::string& path);

// Whether the folder that `path` stands for (folder_of_path) has a subfolder;
// the first error is the result.
Result<bool> has_subfolders_task(const std::string& path);

// The volumes beside `anchor`: list_sibling_volumes.
Result<std::vector<std::string>> list_volumes_task(const std::string& anchor);

// The rows of one folder: folders first, then files, each in natural order of
// their names. A failed entry fails the whole call.
Result<std::vector<TreeEntry>> list_tree_dir_task(const std::string& path);

}  // namespace kv
