#include "core/sources/folders/folders.h"

#include <system_error>

#include "core/base/path_text.h"
#include "core/sources/folders/folder_listing.h"
#include "core/sources/folders/folder_walk.h"
#include "core/sources/natural_order.h"
#include "core/sources/path_rules.h"

namespace kv {

namespace {

constexpr char kNoParentFolder[] = "親フォルダが見つかりません";

}  // namespace

Result<std::filesystem::path> folder_of_path(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return path;
  std::optional<std::filesystem::path> parent = parent_of(path);
  if (!parent) return Err(kNoParentFolder);
  return std::move(*parent);
}

Result<std::vector<std::string>> list_folder_images(const std::filesystem::path& folder,
                                                    bool recursive) {
  if (recursive) return walk_folder_images(folder);
  Result<FolderListing> listing = FolderListing::open(folder);
  if (!listing.ok()) return std::move(listing).take_error();
  std::vector<std::string> images;
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing->next();
    if (!entry.ok()) return std::move(entry).take_error();
    if (!entry->has_value()) return images;
    const ListedEntry& listed = **entry;
    // The extension is plain ASCII at the very end, so testing the raw name
    // answers as testing the joined path text would.
    if (is_image_name(listed.name) && listing->is_file(listed)) {
      images.push_back(path_text(join_entry(folder, listed.name)));
    }
  }
}

Result<bool> folder_has_subfolders(const std::filesystem::path& folder) {
  Result<FolderListing> listing = FolderListing::open(folder);
  if (!listing.ok()) return std::move(listing).take_error();
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing->next();
    if (!entry.ok()) return std::move(entry).take_error();
    if (!entry->has_value()) return false;
    if (listing->is_folder(**entry)) return true;
  }
}

Result<std::vector<std::string>> list_sibling_volumes(const std::string& anchor) {
  const std::optional<std::filesystem::path> parent = parent_of(anchor);
  if (!parent) return Err(kNoParentFolder);
  Result<FolderListing> listing = FolderListing::open(*parent);
  if (!listing.ok()) return std::move(listing).take_error();
  std::vector<std::string> volumes;
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing->next();
    if (!entry.ok()) return std::move(entry).take_error();
    if (!entry->has_value()) break;
    const ListedEntry& listed = **entry;
    if (is_archive_name(listed.name) || listing->is_folder(listed)) {
      volumes.push_back(path_text(join_entry(*parent, listed.name)));
    }
  }
  sort_names_natural(volumes);
  return volumes;
}

std::optional<std::string> get_parent_dir(const std::string& path) {
  const std::optional<std::filesystem::path> parent = parent_of(path);
  if (!parent || parent->empty()) return std::nullopt;
  return path_text(*parent);
}

Result<bool> has_subfolders_task(const std::string& path) {
  Result<std::filesystem::path> folder = folder_of_path(path);
  if (!folder.ok()) return std::move(folder).take_error();
  return folder_has_subfolders(*folder);
}

Result<std::vector<std::string>> list_volumes_task(const std::string& anchor) {
  return list_sibling_volumes(anchor);
}

}  // namespace kv
