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

// A short list of shared buffers keyed by (generation, key), oldest or least
// recently used first. `kHitRefreshes` makes a hit the newest entry.
template <typename Key, std::size_t kCapacity, bool kHitRefreshes>
class GenerationCache {
 public:
  SharedBytes find(std::uint64_t generation, const Key& key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->generation != generation || it->key != key) continue;
      if constexpr (kHitRefreshes) entries_.splice(entries_.end(), entries_, it);
      return it->bytes;
    }
    return nullptr;
  }

  // Drops entries of other generations, then appends unless `key` is present,
  // evicting from the front beyond capacity. Nothing is stored when
  // `generation` is no longer `current_generation`.
  void insert(std::uint64_t generation, const Key& key, SharedBytes bytes,
              std::uint64_t current_generation) {
    std::list<Entry> dropped;  // freed after the lock is released
    std::lock_guard lock(mutex_);
    if (generation != current_generation) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      if (it->generation != generation) dropped.splice(dropped.end(), entries_, it);
      it = next;
    }
    for (const Entry& entry : entries_) {
      if (entry.key == key) return;
    }
    entries_.push_back(Entry{generation, key, std::move(bytes)});
    while (entries_.size() > kCapacity) dropped.splice(dropped.end(), entries_, entries_.begin());
  }

  void clear() {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::uint64_t generation;
    Key key;
    SharedBytes bytes;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;
};

// Pages by index; a hit does not refresh an entry.
using PageBytesCache = GenerationCache<std::uint64_t, 4, false>;
// Inner archives by the name of the book entry that holds them.
using NestedArchiveCache = GenerationCache<std::string, 2, true>;

// Both are process-wide and never destroyed, so pool threads may still use them
// while the process exits.
PageBytesCache& page_bytes_cache();
NestedArchiveCache& nested_archive_cache();

// Empties both caches.
void clear_archive_caches();

}  // namespace kv
