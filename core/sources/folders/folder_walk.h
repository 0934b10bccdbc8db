// The recursive image listing: depth first, each folder's entries before the
// next entry of its parent, links to folders listed but not entered (a link
// given as `root` is followed). Each folder is read whole and closed before
// the walk descends, so one directory handle is open at a time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

// Full paths (path text) of the image files below `root` in walk order. Every
// error (root or a subfolder unreadable, an entry gone) is skipped.
std::vector<std::string> walk_folder_images(const std::filesystem::path& root);

}  // namespace kv
