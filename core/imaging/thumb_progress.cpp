#include "core/imaging/thumb_progress.h"

#include <atomic>

namespace kv {

namespace {

// Process-wide counters; the thumbnail job sets them.
std::atomic<std::uint64_t> completed_pages{0};
std::atomic<std::uint64_t> total_pages{0};

}  // namespace

ThumbProgress read_thumb_progress() {
  return ThumbProgress{completed_pages.load(), total_pages.load()};
}

}  // namespace kv
