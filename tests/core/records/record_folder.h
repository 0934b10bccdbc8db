// Record folders for tests: environment variables set for one scope, and a
// fresh temporary folder that APPDATA points at.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/core/sources/temp_tree.h"

namespace kv::testing {

// Sets (or with none, unsets) one variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// APPDATA names a fresh folder; the records are in its "Korvelanth".
class RecordFolder {
 public:
  RecordFolder() : appdata_("APPDATA", tree_.root().string()) {}

  const TempTree& tree() const { return tree_; }
  std::filesystem::path file(const std::string& name) const {
    return tree_.root() / "Korvelanth" / name;
  }
  void put(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(tree_.root() / "Korvelanth");
    tree_.file("Korvelanth/" + name, text);
  }

 private:
  TempTree tree_;
  ScopedEnv appdata_;
};

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kv::testing
