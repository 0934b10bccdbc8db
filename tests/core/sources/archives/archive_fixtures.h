// Paths of the generated Rar, 7z and Zip fixtures and the files they were built
// from.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "tests/core/sources/file_bytes.h"

namespace kv::testing {

inline std::filesystem::path archive_fixture(std::string_view name) {
  return std::filesystem::path(KV_ARCHIVE_FIXTURES) / name;
}

// The original of an archived file, by its name inside the archive.
inline Bytes source_bytes(std::string_view entry_name) {
  return file_bytes(archive_fixture("src") / entry_name);
}

// The archive's file names in stored order, as the reference tool lists them.
inline std::vector<std::string> reference_names(std::string_view archive) {
  std::ifstream in(archive_fixture(std::string(archive) + ".names"));
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    names.push_back(line);
  }
  return names;
}

}  // namespace kv::testing
