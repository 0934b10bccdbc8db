/*
 * Answers questions about a book's anchor path. Existence and size each come from a single stat
 * through anchor_metadata, while the file name is worked out from the text alone.
 */
#include "core/records/book_anchor.h"

#include <sys/stat.h>

namespace kv {

namespace {

// A path with a NUL byte is malformed: the system would see a shorter one.
std::optional<struct stat> anchor_metadata(const std::string& anchor) {
  // c_str() ends at the first NUL, so stat would query a different, shorter path.
  if (anchor.find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(anchor.c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

bool anchor_exists(const std::string& anchor) { return anchor_metadata(anchor).has_value(); }

std::optional<std::uint64_t> anchor_file_size(const std::string& anchor) {
  const std::optional<struct stat> info = anchor_metadata(anchor);
  if (!info || S_ISDIR(info->st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info->st_size);
}

std::string anchor_file_name(const std::string& anchor) {
  std::string_view rest = anchor;
  // Example: "/a/b/./" drops "/" to give "/a/b/.", then drops "/." to give "/a/b", so the name is
  // "b".
  while (true) {
    if (rest.ends_with('/')) {
      rest.remove_suffix(1);
    } else if (rest.ends_with("/.")) {
      rest.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = rest.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // "/" strips down to "" and gives "". "a/.." gives "..", and a bare "." gives ".", so both of
  // those return "".
  if (name == "." || name == "..") return "";
  return std::string(name);
}

}  // namespace kv
