// The background thumbnail job's progress: pages done out of pages to do.
// Two relaxed atomics, no lock: a reader may see `completed` from one moment
// and `total` from another. Written by the job, its workers, and the open
// that installs a new book (which resets both).
#pragma once

#include <cstdint>

namespace kv {

struct ThumbProgress {
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
};

// Reads `completed`, then `total`.
ThumbProgress read_thumb_progress();

void store_thumb_total(std::uint64_t total);
void store_thumb_completed(std::uint64_t completed);

// Both counters to 0, so the front end's poll waits for the new book's job.
void reset_thumb_progress();

}  // namespace kv
