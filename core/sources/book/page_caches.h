// The two small caches behind page reads: the last four pages read and the
// last two inner Zip/7z archives read. Entries are tagged with the generation
// of the book they came from and the identity of the file they were read from
// (as it was before the read began), and are served only to that generation
// while the file keeps that identity: a book file replaced or rewritten while
// open is read afresh. An insert is taken only while that book is still the
// current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <mutex>
#include <string>

#include "core/base/bytes.h"
#include "core/sources/file_identity.h"

namespace kv {

// A short list of shared buffers keyed by (generation, key, file), oldest or least
// recently used first, holding at most `kCapacity` entries and `byte_budget`
// bytes. `kHitRefreshes` makes a hit the newest entry.
template <typename Key, std::size_t kCapacity, std::size_t kByteBudget, bool kHitRefreshes>
class GenerationCache {
 public:
  explicit GenerationCache(std::size_t byte_budget = kByteBudget) : byte_budget_(byte_budget) {}

  SharedBytes find(std::uint64_t generation, const Key& key, const FileIdentity& file) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->generation != generation || it->key != key || it->file != file) continue;
      if constexpr (kHitRefreshes) entries_.splice(entries_.end(), entries_, it);
      return it->bytes;
    }
    return nullptr;
  }

  // Drops entries of other generations, then appends unless `key` is present
  // for `file`,
  // evicting from the front beyond the capacity or the byte budget. Nothing is
  // stored when `generation` is no longer `current_generation`, nor a buffer
  // larger than the whole budget: its holder is served without it being kept.
  void insert(std::uint64_t generation, const Key& key, const FileIdentity& file, SharedBytes bytes,
              std::uint64_t current_generation) {
    std::list<Entry> dropped;  // freed after the lock is released
    std::lock_guard lock(mutex_);
    if (generation != current_generation) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      if (it->generation != generation) drop(it, dropped);
      it = next;
    }
    if (bytes->size() > byte_budget_) return;
    for (const Entry& entry : entries_) {
      if (entry.key == key && entry.file == file) return;
    }
    bytes_held_ += bytes->size();
    entries_.push_back(Entry{generation, key, file, std::move(bytes)});
    while (entries_.size() > kCapacity || bytes_held_ > byte_budget_) {
      drop(entries_.begin(), dropped);
    }
  }

  void clear() {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
    bytes_held_ = 0;
  }

  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::uint64_t generation;
    Key key;
    FileIdentity file;
    SharedBytes bytes;
  };

  // With mutex_ held.
  void drop(typename std::list<Entry>::iterator it, std::list<Entry>& dropped) {
    bytes_held_ -= it->bytes->size();
    dropped.splice(dropped.end(), entries_, it);
  }

  const std::size_t byte_budget_;
  std::mutex mutex_;  // guards the two below
  std::list<Entry> entries_;
  std::size_t bytes_held_ = 0;
};

// What the page cache may hold: four large scans, yet little beside the
// entry decode budget when pages are huge.
inline constexpr std::size_t kPageCacheByteBudget = std::size_t{256} << 20;

// Pages by index; a hit does not refresh an entry.
using PageBytesCache = GenerationCache<std::uint64_t, 4, kPageCacheByteBudget, false>;
// Inner archives by the name of the book entry that holds them. Their bytes
// are not bounded here: an inner archive read again for every page would cost
// a decode of the whole archive per page.
using NestedArchiveCache =
    GenerationCache<std::string, 2, std::numeric_limits<std::size_t>::max(), true>;

// Both are process-wide and never destroyed, so pool threads may still use them
// while the process exits.
PageBytesCache& page_bytes_cache();
NestedArchiveCache& nested_archive_cache();

// Empties both caches.
void clear_archive_caches();

}  // namespace kv
