#include "shell/front_end_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::shell {
namespace {

TEST(FrontEndFile, ServesFilesWithTheirTypeAndThePolicy) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (const Case& c :
       {Case{"/index.html", "text/html"}, Case{"/assets/index.js", "text/javascript"},
        Case{"/watermark.png", "image/png"}}) {
    SCOPED_TRACE(c.path);
    HttpReply reply = front_end_file_reply(c.path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, c.type);
    EXPECT_FALSE(reply.body->empty());
    EXPECT_EQ(reply.content_security_policy, kContentSecurityPolicy);
  }
}

TEST(FrontEndFile, AMissingFileIsNotFoundWithoutAPolicy) {
  HttpReply reply = front_end_file_reply("/no-such-file.js");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(std::string(reply.body->begin(), reply.body->end()), "not found");
  EXPECT_TRUE(reply.content_security_policy.empty());
}

TEST(FrontEndFile, ThePolicyAllowsOnlyOwnScriptsAndBlobOrDataImages) {
  const std::string policy(kContentSecurityPolicy);
  for (const char* directive :
       {"script-src 'self' 'wasm-unsafe-eval';", "worker-src 'self';",
        "img-src 'self' blob: data:;", "object-src 'none'", "default-src 'self';"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
}

}  // namespace
}  // namespace kv::shell
