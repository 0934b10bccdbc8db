#include "app/common/external_link.h"

#include <array>
#include <cctype>

namespace kv::shell {

bool is_external_link(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, colon);
  for (std::string_view known : kSchemes) {
    if (scheme.size() != known.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(scheme[i])) == known[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace kv::shell
