// Helpers for tests that open books from the generated book fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/sources/current_book.h"

namespace kv::testing {

inline std::string book_fixture(const std::string& name) {
  return std::string(KV_BOOK_FIXTURES) + "/" + name;
}

// Each page as its sort key: "name" or "outer/name".
inline std::vector<std::string> page_keys(const std::vector<PageEntry>& pages) {
  std::vector<std::string> keys;
  for (const PageEntry& page : pages) {
    keys.push_back(page.nested ? page.nested->outer + "/" + page.name : page.name);
  }
  return keys;
}

inline std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace kv::testing
