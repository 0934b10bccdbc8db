// A folder tree that a test builds in a fresh temporary folder and that is
// removed with the fixture.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kv::testing {

class TempTree {
 public:
  TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree();

  const std::filesystem::path& root() const { return root_; }
  // root() joined with `relative`, as text.
  std::string path(std::string_view relative) const;

  void dir(std::string_view relative) const;
  void file(std::string_view relative, std::string_view content = "") const;
  void link(std::string_view relative, std::string_view target) const;
  // Sets the last-write time (links themselves are not followed).
  void mtime(std::string_view relative, long long seconds, long nanoseconds) const;

 private:
  std::filesystem::path root_;
};

// Runs `body` without the power to override file permissions (on a thread of
// its own when the process is root), so that a folder with mode 0 cannot be
// read. Returns false when that power cannot be given up.
bool run_without_permission_override(const std::function<void()>& body);

}  // namespace kv::testing
