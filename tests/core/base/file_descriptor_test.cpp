#include "core/base/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kv {
namespace {

class OpenRegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string made = (std::filesystem::temp_directory_path() / "regular-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    folder_ = made;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// What the path names is checked on the descriptor opened, links followed; a
// FIFO is refused without waiting for a writer.
TEST_F(OpenRegularFile, OnlyARegularFileOpens) {
  std::ofstream(folder_ / "page.jpg") << "12345";
  std::filesystem::create_directory(folder_ / "folder");
  ASSERT_EQ(::mkfifo((folder_ / "fifo.cbz").c_str(), 0600), 0);
  std::filesystem::create_symlink("page.jpg", folder_ / "to_page.jpg");
  std::filesystem::create_symlink("fifo.cbz", folder_ / "to_fifo.cbz");
  std::filesystem::create_symlink("/dev/null", folder_ / "null.txt");
  struct Case {
    std::filesystem::path path;
    std::string error;  // empty: opens
  };
  const std::vector<Case> cases = {
      {folder_ / "page.jpg", ""},
      {folder_ / "to_page.jpg", ""},
      {folder_ / "fifo.cbz", kNotRegularFileText},
      {folder_ / "to_fifo.cbz", kNotRegularFileText},
      {folder_ / "null.txt", kNotRegularFileText},
      {"/dev/zero", kNotRegularFileText},
      {folder_ / "folder", "Is a directory (os error 21)"},
      {folder_ / "absent.jpg", "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    auto file = open_regular_file(c.path);
    if (!c.error.empty()) {
      ASSERT_FALSE(file.ok()) << c.path;
      EXPECT_EQ(file.error(), c.error) << c.path;
      continue;
    }
    ASSERT_TRUE(file.ok()) << c.path << ": " << file.error();
    EXPECT_EQ(file->size, 5u);
    // Reads on it block as usual again: the open's O_NONBLOCK is gone.
    EXPECT_EQ(::fcntl(file->fd.get(), F_GETFL) & O_NONBLOCK, 0) << c.path;
  }
}

}  // namespace
}  // namespace kv
