// The bytes a test compares with, read from a file in one call: reading a
// page byte by byte through a stream iterator cost the reading tests most of
// their time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base/bytes.h"

namespace kv::testing {

// The whole file; one that cannot be read fails the test.
inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  EXPECT_TRUE(in) << path;
  if (!in) return {};
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(in) << path;
  return bytes;
}

}  // namespace kv::testing
