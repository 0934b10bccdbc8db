/*
 * Runs the read-ahead worker. after_read records each reader page and, when it directly follows
 * the last one, queues the next index. The worker thread takes it, drops it if its book is no
 * longer current, and calls read_ outside the lock.
 */
#include "core/sources/book/page_read_ahead.h"

#include <utility>

#include "core/sources/book/current_book.h"
#include "core/sources/book/page_bytes.h"

namespace kv {

PageReadAhead::PageReadAhead(std::function<void(std::uint64_t index)> read,
                             std::function<std::uint64_t()> current)
    : read_(std::move(read)), current_(std::move(current)), thread_([this] { run(); }) {}

PageReadAhead::~PageReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  changed_.notify_all();
  thread_.join();
}

void PageReadAhead::after_read(std::uint64_t generation, std::uint64_t index) {
  {
    std::lock_guard lock(mutex_);
    const Page read{generation, index};
    // For example, after {5,3} a read of {5,4} queues {5,5}, while {5,7} clears the queue. The
    // index > 0 check keeps index - 1 from wrapping.
    const bool follows = index > 0 && last_ == Page{generation, index - 1};
    last_ = read;
    if (!follows) {
      waiting_.reset();
      return;
    }
    waiting_ = Page{generation, index + 1};
  }
  changed_.notify_all();
}

void PageReadAhead::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || waiting_; });
    if (stopping_) return;
    const Page page = *std::exchange(waiting_, std::nullopt);
    // A book opened since: its reader has not asked for anything yet.
    if (page.generation != current_()) {
      // Wakes wait_until_idle, which waits for waiting_ to empty.
      changed_.notify_all();
      continue;
    }
    running_ = true;
    lock.unlock();
    read_(page.index);
    lock.lock();
    running_ = false;
    ++runs_;
    changed_.notify_all();
  }
}

std::uint64_t PageReadAhead::wait_until_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !waiting_ && !running_; });
  return runs_;
}

PageReadAhead& page_read_ahead() {
  // The result is discarded; the read only fills the page cache or joins a read in flight.
  static auto* ahead =
      new PageReadAhead([](std::uint64_t index) { static_cast<void>(load_page_bytes(index)); },
                        current_book_generation);
  return *ahead;
}

}  // namespace kv
