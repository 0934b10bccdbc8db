#include "core/base/path_text.h"

#include "core/base/utf8.h"

namespace kv {

std::string path_text(const std::filesystem::path& path) { return repair_utf8(path.native()); }

std::string file_name_text(const std::filesystem::path& path) {
  return repair_utf8(path.filename().native());
}

}  // namespace kv
