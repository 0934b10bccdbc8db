// The bounded queue between the thumbnail job's producer and its workers.
// One producer sends without waiting; any number of workers receive, one at a
// time. Thread-safe; the mutex guards the queue and the closed flag.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "core/base/bytes.h"

namespace kv {

// One page for a worker: its index in the job's page list and its bytes.
struct ThumbJob {
  std::uint64_t index = 0;
  SharedBytes bytes;
};

class ThumbChannel {
 public:
  explicit ThumbChannel(std::size_t capacity) : capacity_(capacity) {}

  enum class SendOutcome { kQueued, kFull, kClosed };
  // Queues `job` unless the channel is full or closed; on failure `job` is
  // left with the caller.
  SendOutcome try_send(ThumbJob& job);

  // Waits for an item; nothing once the channel is closed and drained.
  std::optional<ThumbJob> receive();

  // No more items will be sent; receivers drain what is queued.
  void close();

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ThumbJob> queue_;
  bool closed_ = false;
};

}  // namespace kv
