/*
 * Tests the bridge between HTTP requests and commands. Request bodies become command arguments or
 * facility JSON, command replies become HTTP replies with a status and a content type, and request
 * paths are routed to front-end files, commands or shell facilities. Each test calls free
 * functions with fixed inputs, so the tests share no state and run in any order.
 */
#include "shell/command_bridge.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/route.h"

namespace kv::shell {
namespace {

// Copies the shared body into a string so that text bodies compare directly. It assumes the body
// pointer is set, as it is in every reply this file builds.
std::string body_text(const HttpReply& reply) {
  return std::string(reply.body->begin(), reply.body->end());
}

TEST(CommandArgs, FromRequestBodies) {
  auto object = command_args_from_body("application/json", R"({"index":3})");
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(std::get<Json>(*object), Json({{"index", 3}}));

  // An empty content type with an empty body yields an empty JSON object, not an error.
  auto empty = command_args_from_body("", "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(std::get<Json>(*empty), Json::object());

  // The length 3 is needed to keep the NUL, which a plain literal would end at. An octet-stream
  // body stays raw bytes, even where it holds a brace.
  auto raw = command_args_from_body("application/octet-stream", std::string("a\0{", 3));
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(std::get<Bytes>(*raw), (Bytes{'a', 0, '{'}));

  // A body cut off mid-object is refused.
  EXPECT_FALSE(command_args_from_body("application/json", "{\"index\":").ok());
}

TEST(RequestBodies, HostileJsonIsNotValidJson) {
  // Arrays nested 80000 deep must be refused as invalid JSON, the same as a truncated body, rather
  // than parsed to that depth.
  const std::string deep =
      R"({"a":)" + std::string(80000, '[') + std::string(80000, ']') + R"(,"b":1})";
  // Each reader has its own message, so a failure tells whether a command's arguments or a
  // facility's body was at fault.
  for (const std::string& body : {std::string(R"({"index":)"), deep}) {
    auto args = command_args_from_body("application/json", body);
    ASSERT_FALSE(args.ok());
    EXPECT_EQ(args.error(), "the command's arguments are not valid JSON");
    auto facility = json_request_body(body);
    ASSERT_FALSE(facility.ok());
    EXPECT_EQ(facility.error(), "the request body is not valid JSON");
  }
  // An empty facility body also reads as an empty object.
  EXPECT_EQ(*json_request_body(""), Json::object());
  EXPECT_EQ(*json_request_body(R"({"title":"x"})"), Json({{"title", "x"}}));
}

TEST(HttpReplyFor, EncodesEachReplyKind) {
  HttpReply json = http_reply_for(CommandReply::json(R"({"completed":0,"total":0})"));
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.content_type, "application/json");
  EXPECT_EQ(body_text(json), R"({"completed":0,"total":0})");

  const SharedBytes page = share_bytes(Bytes{0x89, 'P', 'N', 'G', 0, 0xff});
  HttpReply bytes = http_reply_for(CommandReply::bytes(page));
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  // Comparing the shared pointers shows that the reply carries the command's own buffer.
  EXPECT_EQ(bytes.body, page);  // the very buffer, not a copy

  // Errors go out as status 400 in UTF-8 plain text, so a non-ASCII message passes through byte
  // for byte.
  HttpReply error = http_reply_for(CommandReply::error("アーカイブが開かれていません"));
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(error.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(body_text(error), "アーカイブが開かれていません");
}

TEST(RouteRequest, SplitsFilesCommandsAndShellFacilities) {
  struct Case {
    const char* path;
    Route::Kind kind;
    const char* target;
  };
  // Command names are percent-decoded. "%20" becomes a space, and a malformed escape leaves the
  // whole name as given. A lone 0xff byte becomes the replacement character. "/ipcx" shows that
  // only the full "/ipc/" prefix marks a command.
  for (const Case& c : {
           // Both the empty path and "/" serve the page.
           Case{"/", Route::Kind::kFile, "/index.html"},
           Case{"", Route::Kind::kFile, "/index.html"},
           Case{"/assets/index.js", Route::Kind::kFile, "/assets/index.js"},
           Case{"/ipc/get_page", Route::Kind::kCommand, "get_page"},
           Case{"/ipc/a%20b", Route::Kind::kCommand, "a b"},
           Case{"/ipc/bad%zz%", Route::Kind::kCommand, "bad%zz%"},
           Case{"/ipc/%ff", Route::Kind::kCommand, "\xEF\xBF\xBD"},
           Case{"/shell/open_file", Route::Kind::kShell, "open_file"},
           Case{"/ipcx", Route::Kind::kFile, "/ipcx"},
       }) {
    Route route = route_request(c.path);
    EXPECT_EQ(route.kind, c.kind) << c.path;
    EXPECT_EQ(route.target, c.target) << c.path;
  }
}

}  // namespace
}  // namespace kv::shell
