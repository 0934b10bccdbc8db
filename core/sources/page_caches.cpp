#include "core/sources/page_caches.h"

#include "core/sources/nested_temp_dir.h"

namespace kv {

namespace {

// Moves entries of other generations to `dropped`, so that their bytes are
// freed after the lock is released.
template <typename Entry>
void move_other_generations(std::list<Entry>& entries, std::uint64_t generation,
                            std::list<Entry>& dropped) {
  for (auto it = entries.begin(); it != entries.end();) {
    auto next = std::next(it);
    if (it->generation != generation) dropped.splice(dropped.end(), entries, it);
    it = next;
  }
}

}  // namespace

SharedBytes PageBytesCache::find(std::uint64_t generation, std::uint64_t index) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.generation == generation && entry.index == index) return entry.bytes;
  }
  return nullptr;
}

void PageBytesCache::insert(std::uint64_t generation, std::uint64_t index, SharedBytes bytes,
                            std::uint64_t current_generation) {
  std::list<Entry> dropped;  // freed after unlocking
  std::lock_guard lock(mutex_);
  if (generation != current_generation) return;
  move_other_generations(entries_, generation, dropped);
  for (const Entry& entry : entries_) {
    if (entry.index == index) return;
  }
  entries_.push_back(Entry{generation, index, std::move(bytes)});
  while (entries_.size() > kCapacity) dropped.splice(dropped.end(), entries_, entries_.begin());
}

void PageBytesCache::clear() {
  std::list<Entry> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(entries_);
}

std::size_t PageBytesCache::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

SharedBytes NestedArchiveCache::find(std::uint64_t generation, const std::string& outer) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->generation == generation && it->outer == outer) {
      entries_.splice(entries_.end(), entries_, it);
      return entries_.back().bytes;
    }
  }
  return nullptr;
}

void NestedArchiveCache::insert(std::uint64_t generation, const std::string& outer,
                                SharedBytes bytes, std::uint64_t current_generation) {
  std::list<Entry> dropped;
  std::lock_guard lock(mutex_);
  if (generation != current_generation) return;
  move_other_generations(entries_, generation, dropped);
  for (const Entry& entry : entries_) {
    if (entry.outer == outer) return;
  }
  entries_.push_back(Entry{generation, outer, std::move(bytes)});
  while (entries_.size() > kCapacity) dropped.splice(dropped.end(), entries_, entries_.begin());
}

void NestedArchiveCache::clear() {
  std::list<Entry> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(entries_);
}

std::size_t NestedArchiveCache::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

PageBytesCache& page_bytes_cache() {
  static PageBytesCache cache;
  return cache;
}

NestedArchiveCache& nested_archive_cache() {
  static NestedArchiveCache cache;
  return cache;
}

void clear_archive_caches() {
  nested_archive_cache().clear();
  page_bytes_cache().clear();
  remove_nested_temp_dir();
}

}  // namespace kv
