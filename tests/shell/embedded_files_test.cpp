#include "shell/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/brotli_decode.h"

namespace kv::shell {
namespace {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string decoded_text(std::string_view path) {
  const EmbeddedFile* file = find_embedded_file(path);
  if (file == nullptr) return {};
  auto bytes = decode_embedded_file(*file);
  if (!bytes.ok()) return {};
  return std::string(bytes->begin(), bytes->end());
}

TEST(EmbeddedFiles, EveryBuiltFileDecodesToItsSourceBytes) {
  const fs::path root = KV_UI_DIST;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + entry.path().lexically_relative(root).generic_string();
    SCOPED_TRACE(path);
    const EmbeddedFile* file = find_embedded_file(path);
    ASSERT_NE(file, nullptr);
    auto decoded = decode_embedded_file(*file);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, read_file(entry.path()));
  }
  EXPECT_EQ(embedded_files().size(), files);
}

TEST(EmbeddedFiles, HoldsThePageTheLogoAndPdfjs) {
  EXPECT_NE(decoded_text("/index.html").find("/assets/index.js"), std::string::npos);
  const std::string logo = decoded_text("/watermark.png");
  ASSERT_GT(logo.size(), 33u);
  EXPECT_EQ(logo.substr(1, 3), "PNG");
  // IHDR: 256 x 256, 8 bits, colour type 6 (RGBA).
  EXPECT_EQ(logo.substr(16, 10), std::string("\0\0\1\0\0\0\1\0\x08\x06", 10));

  // The PDF worker is one module at the path the page starts it from:
  // pdf.js's worker, with the image decoder installed before it runs.
  const std::string worker = decoded_text("/assets/pdf_worker.mjs");
  const std::size_t decoder = worker.find("globalThis.ImageDecoder??=");
  const std::size_t pdfjs_worker = worker.find("globalThis.pdfjsWorker=");
  ASSERT_NE(decoder, std::string::npos);
  ASSERT_NE(pdfjs_worker, std::string::npos);
  EXPECT_LT(decoder, pdfjs_worker);
}

TEST(EmbeddedFiles, OnlyExactPathsAreFound) {
  for (const char* path : {"/missing.js", "index.html", "/INDEX.HTML", "/index.html/", "", "/"}) {
    EXPECT_EQ(find_embedded_file(path), nullptr) << path;
  }
}

TEST(BrotliDecode, RejectsDamagedAndTruncatedStreams) {
  const EmbeddedFile* page = find_embedded_file("/index.html");
  ASSERT_NE(page, nullptr);
  const Bytes stream(page->data, page->data + page->size);

  Bytes truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
  EXPECT_FALSE(brotli_decode(truncated).ok());

  Bytes trailing = stream;
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decode(trailing).ok());

  const Bytes garbage{0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decode(garbage).ok());
}

}  // namespace
}  // namespace kv::shell
