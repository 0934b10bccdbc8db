// Page reads someone is waiting for (the reader's pages and the page read
// ahead of them, the grid's thumbnails) come before the background thumbnail
// sweep's. Both need the decoder and the processors: a sweep read beside a
// page read makes the page read wait for processors, and for a non-solid
// Rar, which keeps no pages, decodes every page a second time while the
// reader is turning through it.
// So the sweep waits, before each read, until no page read is in progress and
// none has ended for a short quiet spell: a reader turning pages back to back
// leaves gaps of a request's round trip between reads, far below it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace kv {

class ForegroundReads {
 public:
  using Clock = std::chrono::steady_clock;

  // Held for the length of one page read someone waits for.
  class Scope {
   public:
    explicit Scope(ForegroundReads& reads);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ForegroundReads& reads_;
  };

  // Returns once no page read is in progress and the last one ended `quiet`
  // or longer ago (at once when there never was one).
  void wait_for_quiet(Clock::duration quiet);

  // For tests: callers inside wait_for_quiet now.
  std::size_t waiting();

 private:
  std::mutex mutex_;  // guards the four below
  std::condition_variable changed_;
  std::size_t in_progress_ = 0;
  std::optional<Clock::time_point> last_end_;
  std::size_t waiting_ = 0;
};

// How long the sweep leaves the decoder alone after a page read.
inline constexpr std::chrono::milliseconds kSweepQuietAfterPageRead{50};

}  // namespace kv
