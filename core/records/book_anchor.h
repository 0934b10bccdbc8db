// What the shelf and the bookmarks learn about a book from its anchor: the
// file system's answers (links followed; a failure only ever means absent)
// and the file name the anchor's text gives. Any thread; no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// True when the metadata of what the anchor names can be read.
bool anchor_exists(const std::string& anchor);

// The length of the file the anchor names; none for a folder or when its
// metadata cannot be read.
std::optional<std::uint64_t> anchor_file_size(const std::string& anchor);

// The anchor's final component, trailing separators and "." ignored; empty
// for a root, an empty path or one that ends in "..".
std::string anchor_file_name(const std::string& anchor);

}  // namespace kv
