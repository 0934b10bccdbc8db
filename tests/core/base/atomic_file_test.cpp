#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/base/file_descriptor.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kv_atomic_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  void plant(const std::string& name) const { std::ofstream(folder_ / name) << "half a record"; }

  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.insert(entry.path().filename().string());
    return found;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(folder_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNoTemporary) {
  ASSERT_TRUE(write_file_atomically(folder_ / "history.json", "one").ok());
  ASSERT_TRUE(write_file_atomically(folder_ / "history.json", "two").ok());
  EXPECT_EQ(read("history.json"), "two");
  EXPECT_EQ(names(), std::set<std::string>{"history.json"});
}

// What killed writers left of this record goes at its next write; a live
// writer's temporary, other records' and other names stay.
TEST_F(AtomicFile, RemovesAbandonedTemporariesOfTheRecordWritten) {
  const std::set<std::string> abandoned = {".history.json.a1B2c3", ".history.json.ZZZZZZ",
                                           ".history.json.000000"};
  const std::set<std::string> kept = {
      ".history.json.abc12",    // five random characters
      ".history.json.abc1234",  // seven
      ".history.json.ab-123",   // not a letter or digit
      "history.json.abc123",    // no leading dot
      ".shelf.json.abc123",     // another record's
      ".history.json.unreadable", "history.json.unreadable",
  };
  for (const std::string& name : abandoned) plant(name);
  for (const std::string& name : kept) plant(name);
  fs::create_directory(folder_ / ".history.json.dir123");

  // Being written by another writer: it holds the lock.
  plant(".history.json.living");
  UniqueFd living(::open((folder_ / ".history.json.living").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(living.get(), LOCK_EX), 0);

  // Locked by a writer that has ended since: the kernel dropped its lock.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd =
        ::open((folder_ / ".history.json.killed").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_EQ(status, 0);

  ASSERT_TRUE(write_file_atomically(folder_ / "history.json", "new").ok());
  std::set<std::string> expected = kept;
  expected.insert({"history.json", ".history.json.dir123", ".history.json.living"});
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(read("history.json"), "new");
}

}  // namespace
}  // namespace kv
