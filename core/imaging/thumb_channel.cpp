/*
 * Bounded channel on one mutex and one condition variable: try_send pushes under the lock and
 * wakes one receiver, and close wakes every receiver.
 */
#include "core/imaging/thumb_channel.h"

namespace kv {

ThumbChannel::SendOutcome ThumbChannel::try_send(ThumbJob& job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return SendOutcome::kClosed;
    if (queue_.size() >= capacity_) return SendOutcome::kFull;
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
  return SendOutcome::kQueued;
}

std::optional<ThumbJob> ThumbChannel::receive() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
  // An empty queue here means the channel is closed; items queued before close are still handed
  // out, so receivers drain them before ending.
  if (queue_.empty()) return std::nullopt;
  ThumbJob job = std::move(queue_.front());
  queue_.pop_front();
  return job;
}

void ThumbChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace kv
