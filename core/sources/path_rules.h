// POSIX path rules, by text alone: "/" is the only separator.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kv {

// `folder`, then "/" unless it is empty or already ends in "/", then `name`.
std::filesystem::path join_entry(const std::filesystem::path& folder, std::string_view name);

// The path without its last component and the separators before it; trailing
// separators are ignored. "/" (and an all-separator path) and the empty path
// have no parent; a single relative component has the empty path as parent.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path);

}  // namespace kv
