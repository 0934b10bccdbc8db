/*
 * Checks that content_type_for picks a MIME type from a path's extension, and falls back to
 * application/octet-stream for unknown or missing extensions.
 */
#include "shell/content_type.h"

#include <gtest/gtest.h>

namespace kv::shell {
namespace {

TEST(ContentType, ChosenByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // ".mjs" counts as JavaScript. "/assets.js/readme" shows that a dot in a directory name is not
  // taken as the extension.
  for (const Case& c : {
           Case{"/index.html", "text/html"},
           Case{"/assets/index.js", "text/javascript"},
           Case{"/assets/pdf.worker.min-AB12.mjs", "text/javascript"},
           Case{"/assets/index.css", "text/css"},
           Case{"/watermark.png", "image/png"},
           Case{"/assets/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
           Case{"/assets/font.woff2", "application/octet-stream"},
           Case{"/assets.js/readme", "application/octet-stream"},
           Case{"/noextension", "application/octet-stream"},
       }) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

}  // namespace
}  // namespace kv::shell
