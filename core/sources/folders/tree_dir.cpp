#include <sys/stat.h>

#include "core/base/path_text.h"
#include "core/sources/folders/folder_listing.h"
#include "core/sources/folders/folders.h"
#include "core/sources/natural_order.h"
#include "core/sources/path_rules.h"

namespace kv {

namespace {

std::uint64_t seconds_since_1970(const struct stat& info) {
  // tv_sec is already rounded down (tv_nsec is never negative).
  return info.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(info.st_mtim.tv_sec);
}

TreeEntry make_row(const std::filesystem::path& folder, const FolderListing& listing,
                   const ListedEntry& entry) {
  TreeEntry row;
  row.name = path_text(entry.name);
  row.path = path_text(join_entry(folder, entry.name));
  // Time and size are the entry's own (a link's own values); the folder test
  // follows links.
  const std::optional<struct stat> own = listing.own_metadata(entry);
  if (own) {
    row.is_dir = S_ISDIR(own->st_mode) || (S_ISLNK(own->st_mode) && listing.is_folder(entry));
    row.mtime = seconds_since_1970(*own);
    row.size = row.is_dir ? 0 : static_cast<std::uint64_t>(own->st_size);
  }
  row.kind = entry_kind(row.name, row.is_dir);
  return row;
}

}  // namespace

Result<std::vector<TreeEntry>> list_tree_dir_task(const std::string& path) {
  const std::filesystem::path folder(path);
  Result<FolderListing> listing = FolderListing::open(folder);
  if (!listing.ok()) return std::move(listing).take_error();
  std::vector<TreeEntry> folders;
  std::vector<TreeEntry> files;
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing->next();
    if (!entry.ok()) return std::move(entry).take_error();
    if (!entry->has_value()) break;
    TreeEntry row = make_row(folder, *listing, **entry);
    (row.is_dir ? folders : files).push_back(std::move(row));
  }
  sort_tree_rows(folders);
  sort_tree_rows(files);
  folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  return folders;
}

}  // namespace kv
