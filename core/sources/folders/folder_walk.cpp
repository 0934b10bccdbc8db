#include "core/sources/folders/folder_walk.h"

#include <optional>
#include <system_error>

#include "core/base/path_text.h"
#include "core/sources/folders/folder_listing.h"
#include "core/sources/natural_order.h"
#include "core/sources/path_rules.h"

namespace kv {

namespace {

// What the walk still has to do with one entry of a folder already read.
struct PendingEntry {
  std::string name;
  bool is_folder;  // enter it; otherwise it is an image file to keep
};

struct Frame {
  std::filesystem::path folder;
  std::vector<PendingEntry> entries;
  std::size_t next = 0;
};

bool is_real_folder(const FolderListing& listing, const ListedEntry& entry) {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_UNKNOWN) return false;  // links are not entered
  const std::optional<struct stat> info = listing.own_metadata(entry);
  return info && S_ISDIR(info->st_mode);
}

// Reads the folder's entries that the walk cares about and closes it. A read
// that fails part-way keeps what came before it.
Frame read_frame(std::filesystem::path folder) {
  Frame frame{std::move(folder), {}};
  Result<FolderListing> listing = FolderListing::open(frame.folder);
  if (!listing.ok()) return frame;
  for (;;) {
    Result<std::optional<ListedEntry>> entry = listing->next();
    if (!entry.ok() || !entry->has_value()) break;
    ListedEntry& listed = **entry;
    if (is_real_folder(*listing, listed)) {
      frame.entries.push_back({std::move(listed.name), true});
    } else if (is_image_name(listed.name) && listing->is_file(listed)) {
      frame.entries.push_back({std::move(listed.name), false});
    }
  }
  return frame;
}

}  // namespace

std::vector<std::string> walk_folder_images(const std::filesystem::path& root) {
  std::vector<std::string> images;
  // The walk starts with the root entry itself, which may be an image file.
  std::error_code error;
  if (std::filesystem::is_regular_file(root, error)) {
    if (is_image_name(root.native())) images.push_back(path_text(root));
    return images;
  }
  std::vector<Frame> stack;
  stack.push_back(read_frame(root));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const PendingEntry& entry = top.entries[top.next++];
    std::filesystem::path path = join_entry(top.folder, entry.name);
    if (entry.is_folder) {
      stack.push_back(read_frame(std::move(path)));  // invalidates `top` and `entry`
    } else {
      images.push_back(path_text(path));
    }
  }
  return images;
}

}  // namespace kv
