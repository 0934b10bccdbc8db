// Decoded pages of the current book kept for later reads: in memory up to a
// budget, beyond it appended to one private file (mode 0600) that lives as
// long as the store. Safe to use from several threads at once; the lock
// guards only the index, never a read or a write of page bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/bytes.h"
#include "core/base/file_descriptor.h"
#include "core/base/result.h"

namespace kv {

// Gives (creating it if need be) the folder that the spill file goes in.
using KeptPagesFolder = std::function<Result<std::filesystem::path>()>;

// The memory that several stores of one book share: what one keeps in memory
// counts against the others' room. Safe to use from several threads at once.
class KeptMemory {
 public:
  explicit KeptMemory(std::size_t budget) : budget_(budget) {}

  // Takes `bytes` of the budget; false (nothing taken) when they do not fit.
  bool take(std::size_t bytes);
  void give_back(std::size_t bytes) { used_.fetch_sub(bytes); }

 private:
  const std::size_t budget_;
  std::atomic<std::size_t> used_{0};
};

class KeptPages {
 public:
  // `file_name` names the spill file inside the folder; nothing is created
  // until a page no longer fits in memory.
  KeptPages(std::size_t memory_budget, KeptPagesFolder folder, std::string file_name);
  // Keeps pages in memory within the room `memory` has left.
  KeptPages(std::shared_ptr<KeptMemory> memory, KeptPagesFolder folder, std::string file_name);
  KeptPages(const KeptPages&) = delete;
  KeptPages& operator=(const KeptPages&) = delete;
  // Removes the spill file and gives back the memory taken.
  ~KeptPages();

  // Keeps `bytes` under `name` unless that name is kept already. A failed
  // spill keeps nothing and is not reported: the page is simply decoded again
  // when asked for.
  void keep(const std::string& name, const SharedBytes& bytes);

  bool contains(std::string_view name);
  std::size_t size();

  // The kept bytes (shared when in memory, read back when spilled), nullopt
  // when not kept, or the system's text when the spill file cannot be read.
  std::optional<Result<SharedBytes>> find(std::string_view name);

  // The spill file, once one exists.
  std::optional<std::filesystem::path> spill_path();

 private:
  struct Spilled {
    std::uint64_t offset = 0;
    std::size_t size = 0;
  };
  struct Kept {
    SharedBytes memory;  // null when spilled
    Spilled spilled;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  Status open_spill_file();  // called with mutex_ held

  const std::shared_ptr<KeptMemory> memory_;
  const KeptPagesFolder folder_;
  const std::string file_name_;

  std::mutex mutex_;  // guards everything below
  std::unordered_map<std::string, Kept, NameHash, std::equal_to<>> pages_;
  std::size_t memory_used_ = 0;
  UniqueFd spill_fd_;
  std::optional<std::filesystem::path> spill_path_;
  std::uint64_t spill_end_ = 0;  // offsets below it are claimed by a writer
};

}  // namespace kv
