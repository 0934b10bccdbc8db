// Helpers for tests that open books from the generated book fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/sources/book/current_book.h"

namespace kv::testing {

inline std::string book_fixture(const std::string& name) {
  return std::string(KV_BOOK_FIXTURES) + "/" + name;
}

// Each page as its sort key: "name" or "outer/name".
inline std::vector<std::string> page_keys(const std::vector<PageEntry>& pages) {
  std::vector<std::string> keys;
  keys.reserve(pages.size());
  for (const PageEntry& page : pages) {
    keys.push_back(page.nested ? page.nested->outer + "/" + page.name : page.name);
  }
  return keys;
}

inline std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Points TMPDIR at a fresh folder for one test.
class PrivateTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    tmp_ = std::filesystem::path(::testing::TempDir()) / "nested_tmp";
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(tmp_);
  }

  std::filesystem::path tmp_;
  std::optional<std::string> saved_;
};

}  // namespace kv::testing
