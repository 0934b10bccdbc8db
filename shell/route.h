// What a request path of the page asks for: a front-end file, a core command
// (/ipc/<name>) or a shell facility (/shell/<name>).
#pragma once

#include <string>
#include <string_view>

namespace kv::shell {

struct Route {
  enum class Kind { kFile, kCommand, kShell };
  Kind kind;
  // The file's request path ("/" becomes "/index.html"), or the command's or
  // facility's name, percent-decoded.
  std::string target;
};

// `path` is the request's path without its query.
Route route_request(std::string_view path);

}  // namespace kv::shell
