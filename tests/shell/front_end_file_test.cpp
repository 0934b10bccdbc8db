/*
 * Tests how the shell serves the embedded front end. Each known path gets its content type and the
 * content security policy, and a missing path gets a bare 404. The Accept-Encoding header decides
 * whether the stored Brotli stream goes out as is. Decoded bodies are kept, so every request for a
 * file shares one buffer, across threads too.
 */
#include "shell/front_end_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/brotli_decode.h"
#include "shell/embedded_files.h"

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
    // kIdentity asks for the decoded bytes rather than the stored stream.
    HttpReply reply = front_end_file_reply(c.path, FileEncoding::kIdentity);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, c.type);
    EXPECT_FALSE(reply.body->empty());
    EXPECT_EQ(reply.content_security_policy, kContentSecurityPolicy);
  }
}

TEST(FrontEndFile, AMissingFileIsNotFoundWithoutAPolicy) {
  for (FileEncoding encoding : {FileEncoding::kIdentity, FileEncoding::kBrotli}) {
    // Whichever encoding is asked for, a 404 carries neither a policy nor a content encoding.
    HttpReply reply = front_end_file_reply("/no-such-file.js", encoding);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(std::string(reply.body->begin(), reply.body->end()), "not found");
    EXPECT_TRUE(reply.content_security_policy.empty());
    EXPECT_TRUE(reply.content_encoding.empty());
  }
}

TEST(FrontEndFile, ThePolicyAllowsOnlyOwnScriptsAndBlobOrDataImages) {
  const std::string policy(kContentSecurityPolicy);
  // The policy must allow WebAssembly compilation while forbidding inline scripts and eval.
  for (const char* directive :
       {"script-src 'self' 'wasm-unsafe-eval';", "worker-src 'self';",
        "img-src 'self' blob: data:;", "object-src 'none'", "default-src 'self';"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
}

TEST(FrontEndFile, BrotliIsTakenWhenListedOrCoveredByTheWildcardWithAWeightAboveZero) {
  struct Case {
    std::string header;
    bool brotli;
  };
  // Tokens are trimmed and matched case-insensitively. "br" or "*" is accepted unless its q weight
  // is zero, written in any case or with any number of zeros. An explicit "br;q=0" wins over a
  // wildcard whichever comes first. "brotli" and "xbr" don't count as br. The two 100000-character
  // headers check that long runs of separators still give no Brotli.
  for (const Case& c : {
           Case{"br", true},
           Case{"gzip, deflate, br", true},
           Case{"BR", true},
           Case{" gzip ,br ", true},
           Case{"br;q=0.5", true},
           Case{"gzip;q=1, br; q=0.001", true},
           Case{"*", true},
           Case{"gzip, *;q=0.1", true},
           Case{"", false},
           Case{"gzip", false},
           Case{"gzip, deflate", false},
           Case{"brotli, xbr", false},
           Case{"br;q=0", false},
           Case{"br; Q=0.000", false},
           Case{"*;q=0", false},
           Case{"br;q=0, *", false},
           Case{"*, br;q=0", false},
           Case{std::string(100000, ','), false},
           Case{std::string(100000, ';') + "br", false},
       }) {
    // Only the first 40 characters appear on failure, which keeps the long headers out of the log.
    EXPECT_EQ(accepts_brotli(c.header), c.brotli) << c.header.substr(0, 40);
  }
}

// Either encoding comes with the same type and policy; the Brotli body is the
// stored stream, which decodes to the other body.
TEST(FrontEndFile, EveryFileGoesOutAsStoredOrDecoded) {
  for (const EmbeddedFile& file : embedded_files()) {
    const std::string path(file.path);
    SCOPED_TRACE(path);
    // The stored reply must be the embedded bytes unchanged, and decoding it must give the
    // identity body exactly.
    HttpReply stored = front_end_file_reply(path, FileEncoding::kBrotli);
    HttpReply plain = front_end_file_reply(path, FileEncoding::kIdentity);
    ASSERT_EQ(stored.status, 200);
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(stored.content_encoding, "br");
    EXPECT_EQ(plain.content_encoding, "");
    EXPECT_EQ(stored.content_type, plain.content_type);
    EXPECT_EQ(stored.content_security_policy, kContentSecurityPolicy);
    EXPECT_EQ(plain.content_security_policy, kContentSecurityPolicy);
    EXPECT_EQ(*stored.body, Bytes(file.data, file.data + file.size));
    auto decoded = brotli_decode(*stored.body);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, *plain.body);
  }
}

// Decoded once and kept: later requests, from any thread, get the same bytes.
TEST(FrontEndFile, EachFileIsDecodedOnceForAllRequests) {
  // Any embedded file will do; the first one is used.
  const std::string path(embedded_files().front().path);
  std::vector<SharedBytes> bodies(8);
  std::vector<std::thread> threads;
  for (SharedBytes& body : bodies) {
    // Each thread writes only its own element of bodies, so no lock is needed.
    threads.emplace_back([&] { body = front_end_file_reply(path, FileEncoding::kIdentity).body; });
  }
  for (std::thread& thread : threads) thread.join();
  // Equal pointers, not just equal bytes, show that every thread got the one decoded buffer.
  for (const SharedBytes& body : bodies) EXPECT_EQ(body.get(), bodies.front().get());
  // The Brotli reply likewise hands out the same buffer on every request.
  EXPECT_EQ(front_end_file_reply(path, FileEncoding::kBrotli).body.get(),
            front_end_file_reply(path, FileEncoding::kBrotli).body.get());
}

}  // namespace
}  // namespace kv::shell
