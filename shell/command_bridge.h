// The command channel over HTTP-like requests, shared by the desktop program's
// app:// scheme and the command host: request bodies become command
// arguments, command replies become responses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/commands/command_call.h"

namespace kv::shell {

struct HttpReply {
  int status;
  std::string content_type;
  SharedBytes body;  // never null; a page's body is the page cache's buffer
  // Sent as the Content-Security-Policy header unless empty.
  std::string content_security_policy = {};
  // Sent as the Content-Encoding header unless empty: the body is sent as it
  // is, already encoded.
  std::string content_encoding = {};
};

// A body sent as application/octet-stream becomes Bytes; any other body must be
// JSON (an empty body counts as {}).
Result<CommandArgs> command_args_from_body(std::string_view content_type, std::string_view body);

// The JSON body of a shell-facility or test request; an empty body counts as {}.
Result<Json> json_request_body(std::string_view body);

// JSON: 200 application/json; bytes: 200 application/octet-stream; an error:
// 400 with the message as UTF-8 text.
HttpReply http_reply_for(CommandReply reply);

HttpReply json_reply(std::string_view json_text);
// An error status with `message` as UTF-8 text, which the page's bridge turns
// into a rejection with exactly that string.
HttpReply text_error_reply(int status, std::string_view message);

using HttpReplySink = std::function<void(HttpReply)>;

// Runs the command `name`; `done` receives its reply exactly once, possibly on
// another thread: the command's own, "Command <name> not found", or an error
// when the command ends without replying.
void dispatch_command(const std::string& name, CommandArgs args, HttpReplySink done);

}  // namespace kv::shell
