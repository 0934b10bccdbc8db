// Paths of the generated Rar, 7z and Zip fixtures and the files they were built
// from.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"

namespace kv::testing {

inline std::filesystem::path archive_fixture(std::string_view name) {
  return std::filesystem::path(KV_ARCHIVE_FIXTURES) / name;
}

inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
