// The shape of the two imaging caches: shared images of the current book,
// keyed per page, with no size bound. Every entry was made for one book
// generation and one settings version; both are tested while the cache's own
// mutex is held, so a late insert for a replaced book or for replaced
// settings is dropped, and a lookup never serves an image of another book.
// Any thread may call; the mutex is held for one lookup, test, count or insert.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "core/base/bytes.h"
#include "core/sources/book/current_book.h"

namespace kv {

template <typename Key, typename Hash = std::hash<Key>>
class BookImageCache {
 public:
  SharedBytes find(std::uint64_t generation, const Key& key) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return nullptr;
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }

  bool contains(std::uint64_t generation, const Key& key) {
    return find(generation, key) != nullptr;
  }

  std::size_t count(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    return generation == generation_ ? entries_.size() : 0;
  }

  // The version an insert must name; it moves on with every settings change.
  std::uint64_t settings_version() {
    std::lock_guard lock(mutex_);
    return settings_version_;
  }

  // Stores (replacing) only while `generation` is still the current book's and
  // `settings_version` the cache's.
  void insert(std::uint64_t generation, std::uint64_t settings_version, const Key& key,
              SharedBytes bytes) {
    Entries dropped;  // freed after the lock is released
    std::lock_guard lock(mutex_);
    if (generation != current_book_generation() || settings_version != settings_version_) return;
    if (generation != generation_) {
      dropped.swap(entries_);
      generation_ = generation;
    }
    SharedBytes& slot = entries_[key];
    std::swap(slot, bytes);  // the replaced buffer leaves with `bytes`, outside the lock
  }

  void clear() {
    Entries dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }

  // Empties the cache and refuses every insert of work begun before.
  void clear_for_new_settings() {
    Entries dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
    ++settings_version_;
  }

 private:
  using Entries = std::unordered_map<Key, SharedBytes, Hash>;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::uint64_t settings_version_ = 0;
  Entries entries_;
};

}  // namespace kv
