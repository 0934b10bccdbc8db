#include "shell/external_link.h"

#include <algorithm>
#include <array>

#include "core/base/ascii.h"

namespace kv::shell {

bool is_external_link(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, colon);
  return std::any_of(kSchemes.begin(), kSchemes.end(),
                     [&](std::string_view known) { return equals_ascii_nocase(scheme, known); });
}

}  // namespace kv::shell
