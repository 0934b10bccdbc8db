#include "core/sources/archives/zip/byte_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kv::zip {
namespace {

// A book file that shrinks while it is read (rewritten by another program)
// fails with the reader's i/o form instead of yielding short data.
TEST(FileSource, FileShrunkAfterOpeningIsAnIoError) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "kv_zip_shrinking.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << std::string(4096, 'x');
  }
  auto source = FileSource::open(path);
  ASSERT_TRUE(source.ok()) << source.error();
  std::filesystem::resize_file(path, 100);

  std::uint8_t buffer[64];
  EXPECT_TRUE(source->read_at(0, buffer).ok());
  const Status late = source->read_at(1000, buffer);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "i/o error: unexpected end of file");
  const Status past = source->read_at(4090, buffer);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), "i/o error: unexpected end of file");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kv::zip
