#include "core/sources/book/page_read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kv {
namespace {

// Records the pages read ahead; a read can be held until released.
class Reads {
 public:
  void read(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    started_.push_back(index);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_; });
  }
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  void wait_for_start(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_.size() >= count; });
  }
  std::vector<std::uint64_t> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> started_;
  bool hold_ = false;
};

struct Read {
  std::uint64_t generation;
  std::uint64_t index;
};

TEST(PageReadAhead, ReadsTheNextPageOnlyAfterAReadThatFollowsTheOneBefore) {
  const struct Case {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::uint64_t> ahead;
  } cases[] = {
      {"one page alone", {{1, 4}}, {}},
      {"two in order", {{1, 0}, {1, 1}}, {2}},
      {"three in order", {{1, 0}, {1, 1}, {1, 2}}, {2, 3}},
      {"a jump forward", {{1, 0}, {1, 2}}, {}},
      {"a step back", {{1, 3}, {1, 2}}, {}},
      {"the same page twice", {{1, 3}, {1, 3}}, {}},
      {"the next page of another book", {{1, 0}, {2, 1}}, {}},
  };
  for (const Case& c : cases) {
    Reads reads;
    // The book of the last read is the one open.
    PageReadAhead ahead([&](std::uint64_t index) { reads.read(index); },
                        [&] { return c.reads.back().generation; });
    for (const Read& read : c.reads) {
      ahead.after_read(read.generation, read.index);
      ahead.wait_until_idle();
    }
    EXPECT_EQ(reads.started(), c.ahead) << c.name;
  }
}

// While one page is read ahead, the next waits; a jump or another book drops
// it before it starts, and a newer one replaces it.
TEST(PageReadAhead, ThePageWaitingIsDroppedOrReplaced) {
  enum class Then { kNothing, kJump, kOtherBook, kNextPage };
  const struct Case {
    const char* name;
    Then then;
    std::vector<std::uint64_t> ahead;
  } cases[] = {
      {"left alone", Then::kNothing, {2, 3}},
      {"a jump", Then::kJump, {2}},
      {"another book opened", Then::kOtherBook, {2}},
      {"the reader read on", Then::kNextPage, {2, 4}},
  };
  for (const Case& c : cases) {
    Reads reads;
    std::atomic<std::uint64_t> current{1};
    PageReadAhead ahead([&](std::uint64_t index) { reads.read(index); },
                        [&] { return current.load(); });
    reads.hold();
    ahead.after_read(1, 0);
    ahead.after_read(1, 1);
    reads.wait_for_start(1);
    ahead.after_read(1, 2);  // page 3 waits for page 2's read
    switch (c.then) {
      case Then::kNothing:
        break;
      case Then::kJump:
        ahead.after_read(1, 9);
        break;
      case Then::kOtherBook:
        current = 2;
        break;
      case Then::kNextPage:
        ahead.after_read(1, 3);
        break;
    }
    reads.release();
    ahead.wait_until_idle();
    EXPECT_EQ(reads.started(), c.ahead) << c.name;
  }
}

// A read still running when the owner goes ends before the thread is joined.
TEST(PageReadAhead, DestroyedWhileReading) {
  Reads reads;
  reads.hold();
  {
    PageReadAhead ahead([&](std::uint64_t index) { reads.read(index); }, [] { return 1; });
    ahead.after_read(1, 0);
    ahead.after_read(1, 1);
    reads.wait_for_start(1);
    ahead.after_read(1, 2);
    reads.release();
  }
  EXPECT_EQ(reads.started().front(), 2u);
}

}  // namespace
}  // namespace kv
