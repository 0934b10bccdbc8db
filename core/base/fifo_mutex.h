// A mutex that hands itself on in the order the waiters asked for it, so no
// waiter is overtaken by later ones. Meets BasicLockable.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

class FifoMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_changed_.wait(guard, [&] { return serving_ == ticket; });
  }

  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turn_changed_.notify_all();
  }

 private:
  std::mutex mutex_;  // guards the two counters
  std::condition_variable turn_changed_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace kv
