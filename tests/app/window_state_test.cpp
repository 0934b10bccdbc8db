#include "app/window_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/base/json_reader.h"

namespace kv::app {
namespace {

namespace fs = std::filesystem;

class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("window_state_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const std::string& text) {
    fs::create_directories(folder_);
    std::ofstream(file()) << text;
  }
  std::string contents() const {
    std::ifstream in(file());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path file() const { return folder_ / kWindowStateFileName; }

  fs::path folder_;
};

const WindowState kMoved{.width = 640,
                         .height = 480,
                         .x = 120,
                         .y = -80,
                         .prev_x = 10,
                         .prev_y = 20,
                         .maximized = true,
                         .visible = true,
                         .decorated = false,
                         .fullscreen = false};

TEST_F(WindowStateFile, WritesEveryKeyAndReadsItBack) {
  ASSERT_TRUE(write_window_states(
                  file(), {{"main", kMoved}, {"other", WindowState{.width = 1, .height = 2}}})
                  .ok());
  EXPECT_EQ(Json::parse(contents())["main"], Json::parse(R"({
    "width": 640, "height": 480, "x": 120, "y": -80, "prev_x": 10, "prev_y": 20,
    "maximized": true, "visible": true, "decorated": false, "fullscreen": false})"));
  WindowStates read = read_window_states(file());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read["main"], kMoved);
  // Nothing but the state file is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(WindowStateFile, MissingOrDamagedFilesMeanNoState) {
  EXPECT_TRUE(read_window_states(file()).empty());
  const std::string valid_rest =
      R"("x": 1, "y": 2, "prev_x": 0, "prev_y": 0, "maximized": false, "visible": true,
         "decorated": true, "fullscreen": false)";
  for (const std::string& text : std::vector<std::string>{
           "",
           std::string("{\"main\": {\"width\": 640"),
           std::string("[]"),
           std::string(R"({"main": 5})"),
           R"({"main": {"width": 640, )" + valid_rest + "}}",
           R"({"main": {"width": "640", "height": 480, )" + valid_rest + "}}",
           R"({"main": {"width": 0, "height": 480, )" + valid_rest + "}}",
           R"({"main": {"width": 640.5, "height": 480, )" + valid_rest + "}}",
           R"({"main": {"width": 99999999999, "height": 480, )" + valid_rest + "}}",
           R"({"main": {"width": 640, "height": 32768, )" + valid_rest + "}}",
           R"({"main": {"width": 2000000000, "height": 480, )" + valid_rest + "}}",
           R"({"main": {"width": 640, "height": 480, "x": 1, "y": 2, "prev_x": 0, "prev_y": 0,
               "maximized": 1, "visible": true, "decorated": true, "fullscreen": false}})",
           // Nesting this deep used to overflow the stack at every start.
           R"({"main": {"width": 640, "height": 480, )" + valid_rest + R"(}, "deep": )" +
               std::string(80000, '[') + std::string(80000, ']') + "}",
       }) {
    write(text);
    EXPECT_TRUE(read_window_states(file()).empty()) << text;
  }
  write(R"({"main": {"width": 32767, "height": 1, )" + valid_rest + "}}");
  EXPECT_EQ(read_window_states(file()).at("main").width, 32767);
}

TEST_F(WindowStateFile, CreatesTheFolder) {
  const fs::path nested = folder_ / "a" / "b" / kWindowStateFileName;
  ASSERT_TRUE(write_window_states(nested, {{"main", kMoved}}).ok());
  EXPECT_EQ(read_window_states(nested).at("main"), kMoved);
}

TEST_F(WindowStateFile, AFailedReplaceReportsThePathAndLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be renamed over, not even by root.
  fs::create_directories(file() / "kept");
  Status written = write_file_atomically(file(), "{}");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find(file().string()), std::string::npos) << written.error();
  EXPECT_TRUE(fs::exists(file() / "kept"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kv::app
