#include "shell/command_bridge.h"

#include <optional>

#include "core/base/json_parse.h"

namespace kv::shell {
namespace {

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

SharedBytes shared_text(std::string_view text) { return share_bytes(text_bytes(text)); }

}  // namespace

Result<CommandArgs> command_args_from_body(std::string_view content_type, std::string_view body) {
  if (content_type.starts_with("application/octet-stream")) {
    return CommandArgs(text_bytes(body));
  }
  if (body.empty()) return CommandArgs(Json::object());
  std::optional<Json> parsed = parse_json(body);
  if (!parsed) return Err("the command's arguments are not valid JSON");
  return CommandArgs(std::move(*parsed));
}

Result<Json> json_request_body(std::string_view body) {
  if (body.empty()) return Json::object();
  std::optional<Json> parsed = parse_json(body);
  if (!parsed) return Err("the request body is not valid JSON");
  return std::move(*parsed);
}

HttpReply json_reply(std::string_view json_text) {
  return {200, "application/json", shared_text(json_text)};
}

HttpReply text_error_reply(int status, std::string_view message) {
  return {status, "text/plain; charset=utf-8", shared_text(message)};
}

HttpReply http_reply_for(CommandReply reply) {
  switch (reply.kind) {
    case CommandReply::Kind::kJson:
      return json_reply(reply.text);
    case CommandReply::Kind::kBytes:
      return {200, "application/octet-stream", std::move(reply.data)};
    case CommandReply::Kind::kError:
      break;
  }
  return text_error_reply(400, reply.text);
}

}  // namespace kv::shell
