#include "core/sources/path_rules.h"

#include <string>

namespace kv {

std::filesystem::path join_entry(const std::filesystem::path& folder, std::string_view name) {
  std::string joined = folder.native();
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  const std::string& text = path.native();
  const std::size_t last_kept = text.find_last_not_of('/');
  if (last_kept == std::string::npos) return std::nullopt;  // empty, or only separators
  const std::size_t separator = text.rfind('/', last_kept);
  if (separator == std::string::npos) return std::filesystem::path();
  const std::size_t parent_end = text.find_last_not_of('/', separator);
  if (parent_end == std::string::npos) return std::filesystem::path("/");
  return std::filesystem::path(text.substr(0, parent_end + 1));
}

}  // namespace kv
