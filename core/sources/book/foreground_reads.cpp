/*
 * Tracks foreground page reads under one mutex. Each Scope raises the in-progress count and, on
 * exit, lowers it, records the end time and wakes every waiter. wait_for_quiet loops until the
 * count is zero and the quiet spell has passed.
 */
#include "core/sources/book/foreground_reads.h"

namespace kv {

ForegroundReads::Scope::Scope(ForegroundReads& reads) : reads_(reads) {
  std::lock_guard lock(reads_.mutex_);
  ++reads_.in_progress_;
}

ForegroundReads::Scope::~Scope() {
  {
    std::lock_guard lock(reads_.mutex_);
    --reads_.in_progress_;
    reads_.last_end_ = Clock::now();
  }
  reads_.changed_.notify_all();
}

void ForegroundReads::wait_for_quiet(Clock::duration quiet) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  for (;;) {
    if (in_progress_ > 0) {
      changed_.wait(lock);
      continue;
    }
    if (!last_end_) break;
    // If the last read ended at t and quiet is 50 ms, this waits until t+50 ms; a read starting
    // meanwhile sends the loop back to waiting.
    const Clock::time_point quiet_from = *last_end_ + quiet;
    if (Clock::now() >= quiet_from) break;
    changed_.wait_until(lock, quiet_from);
  }
  --waiting_;
}

std::size_t ForegroundReads::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace kv
