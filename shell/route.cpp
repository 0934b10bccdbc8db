#include "shell/route.h"

#include "core/base/utf8.h"

namespace kv::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes become their bytes; a malformed escape stays as written.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return repair_utf8(out);
}

}  // namespace

Route route_request(std::string_view path) {
  constexpr std::string_view kCommandPrefix = "/ipc/";
  constexpr std::string_view kShellPrefix = "/shell/";
  if (path.starts_with(kCommandPrefix)) {
    return {Route::Kind::kCommand, percent_decode(path.substr(kCommandPrefix.size()))};
  }
  if (path.starts_with(kShellPrefix)) {
    return {Route::Kind::kShell, percent_decode(path.substr(kShellPrefix.size()))};
  }
  if (path.empty() || path == "/") return {Route::Kind::kFile, "/index.html"};
  return {Route::Kind::kFile, std::string(path)};
}

}  // namespace kv::shell
