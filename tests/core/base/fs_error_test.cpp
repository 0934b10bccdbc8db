#include "core/base/fs_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kv {
namespace {

TEST(FsErrorText, SystemTextThenTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(FsErrorText, FromAFailedFilesystemCall) {
  std::error_code code;
  EXPECT_EQ(std::filesystem::file_size("/definitely/not/here", code),
            static_cast<std::uintmax_t>(-1));
  EXPECT_EQ(fs_error_text(code), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kv
