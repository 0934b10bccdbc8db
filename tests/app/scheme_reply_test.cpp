#include "app/scheme_reply.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>

#include "shell/front_end_file.h"

namespace kv::app {
namespace {

std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  return value == nullptr ? std::string("(none)") : std::string(value);
}

// WebKit takes a document's policy from these headers.
TEST(SchemeReply, FrontEndFilesGoOutWithThePolicyHeader) {
  SoupMessageHeaders* headers = scheme_response_headers(
      shell::front_end_file_reply("/index.html", shell::FileEncoding::kIdentity));
  EXPECT_EQ(header(headers, "Content-Security-Policy"), shell::kContentSecurityPolicy);
  EXPECT_EQ(header(headers, "Content-Type"), "text/html");
  EXPECT_EQ(header(headers, "Cache-Control"), "no-store");
  soup_message_headers_unref(headers);
}

TEST(SchemeReply, CommandRepliesGoOutWithoutAPolicy) {
  SoupMessageHeaders* headers = scheme_response_headers(shell::json_reply("null"));
  EXPECT_EQ(header(headers, "Content-Security-Policy"), "(none)");
  EXPECT_EQ(header(headers, "Content-Type"), "application/json");
  soup_message_headers_unref(headers);
}

}  // namespace
}  // namespace kv::app
