/*
 * Progress kept as two process-wide relaxed atomics: the setters store them, and
 * read_thumb_progress loads completed first, then total.
 */
#include "core/imaging/thumb_progress.h"

#include <atomic>

namespace kv {

namespace {

std::atomic<std::uint64_t> completed_pages{0};
std::atomic<std::uint64_t> total_pages{0};

}  // namespace

ThumbProgress read_thumb_progress() {
  const std::uint64_t completed = completed_pages.load(std::memory_order_relaxed);
  return ThumbProgress{completed, total_pages.load(std::memory_order_relaxed)};
}

void store_thumb_total(std::uint64_t total) { total_pages.store(total, std::memory_order_relaxed); }

void store_thumb_completed(std::uint64_t completed) {
  completed_pages.store(completed, std::memory_order_relaxed);
}

// The stores are relaxed and separate, so a reader between them may see the old completed over a
// total of 0.
void reset_thumb_progress() {
  store_thumb_total(0);
  store_thumb_completed(0);
}

}  // namespace kv
