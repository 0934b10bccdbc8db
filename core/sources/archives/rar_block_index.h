// Where each entry of a non-solid, single-volume Rar (RAR 1.5 to 5) lies in
// the file, from one pass over its block headers. The archive's own headers
// before the first entry plus one entry's block make a small archive of that
// entry alone, so one entry can be read without walking every header before
// it. Only what such a small archive can stand for is indexed: entries that
// are encrypted, split across volumes, solid or named in a way this pass does
// not decode the way the library does are left out, and so is every entry of
// an archive that is solid, a volume, has encrypted headers or is damaged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv {

struct RarBlockSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::size_t rank = 0;  // the block's place among the archive's file headers
};

class RarBlockIndex {
 public:
  // Nullopt when the archive cannot be indexed at all (see above) or cannot
  // be read.
  static std::optional<RarBlockIndex> build(const std::filesystem::path& path);

  // From the header bytes alone, for tests and fuzzing.
  static std::optional<RarBlockIndex> parse(std::string_view archive);

  // The first entry block of `name` (UTF-8), when it was indexed.
  std::optional<RarBlockSpan> find(std::string_view name) const;

  // Where the archive's own headers end and the first entry's block starts.
  std::uint64_t headers_end() const { return headers_end_; }

  std::size_t size() const { return spans_.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  std::uint64_t headers_end_ = 0;
  std::unordered_map<std::string, RarBlockSpan, NameHash, std::equal_to<>> spans_;

  friend class RarBlockWalk;
};

}  // namespace kv
