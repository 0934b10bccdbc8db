// The two small caches behind page reads: the last four pages read and the
// last two inner Zip/7z archives read. Entries are tagged with the generation
// of the book they came from and are served only to that generation; an insert
// is taken only while that book is still the current one.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "core/base/bytes.h"

namespace kv {

class PageBytesCache {
 public:
  static constexpr std::size_t kCapacity = 4;

  // The entry (generation, index), or null. A hit does not refresh the entry.
  SharedBytes find(std::uint64_t generation, std::uint64_t index);
  // Drops entries of other generations, then appends unless (generation,
  // index) is present, evicting the oldest beyond capacity. Nothing is stored
  // when `generation` is no longer `current_generation`.
  void insert(std::uint64_t generation, std::uint64_t index, SharedBytes bytes,
              std::uint64_t current_generation);
  void clear();
  std::size_t size();

 private:
  struct Entry {
    std::uint64_t generation;
    std::uint64_t index;
    SharedBytes bytes;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // oldest first
};

class NestedArchiveCache {
 public:
  static constexpr std::size_t kCapacity = 2;

  // The inner archive held by book entry `outer`, made most recently used.
  SharedBytes find(std::uint64_t generation, const std::string& outer);
  // Same rules as PageBytesCache::insert, keyed by outer name, least recently
  // used evicted first.
  void insert(std::uint64_t generation, const std::string& outer, SharedBytes bytes,
              std::uint64_t current_generation);
  void clear();
  std::size_t size();

 private:
  struct Entry {
    std::uint64_t generation;
    std::string outer;
    SharedBytes bytes;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // least recently used first
};

PageBytesCache& page_bytes_cache();
NestedArchiveCache& nested_archive_cache();

// Empties both caches and removes this process's nested-archive folder,
// ignoring every error.
void clear_archive_caches();

}  // namespace kv
