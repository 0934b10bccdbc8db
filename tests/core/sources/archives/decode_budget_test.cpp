#include "core/sources/archives/decode_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "core/sources/archives/entry_buffer.h"
#include "core/sources/archives/entry_size_limit.h"

namespace kv {
namespace {

// Waits (without a clock) until `count` requests queue in `budget`.
void wait_for_waiters(DecodeBudget& budget, std::size_t count) {
  while (budget.waiting() < count) std::this_thread::yield();
}

TEST(DecodeBudget, GrantsAddUpAndReturnWhenDestroyed) {
  DecodeBudget budget(100);
  {
    DecodeGrant a = budget.reserve(60);
    DecodeGrant b = budget.reserve(40);
    EXPECT_EQ(budget.in_use(), 100U);
    DecodeGrant moved = std::move(a);
    EXPECT_EQ(moved.bytes(), 60U);
    EXPECT_EQ(budget.in_use(), 100U);
  }
  EXPECT_EQ(budget.in_use(), 0U);
}

// A request that would pass the budget waits for a release; one larger than
// the whole budget waits until nothing else is held, then runs alone.
TEST(DecodeBudget, RequestsThatDoNotFitWaitForARelease) {
  struct Case {
    const char* label;
    std::size_t held;
    std::size_t wanted;
  };
  for (const Case& c : {Case{"fits after release", 70, 50}, Case{"larger than all", 10, 150}}) {
    DecodeBudget budget(100);
    std::optional<DecodeGrant> held(budget.reserve(c.held));
    std::atomic<bool> granted{false};
    std::thread waiter([&] {
      DecodeGrant grant = budget.reserve(c.wanted);
      granted = true;
      EXPECT_EQ(budget.in_use(), c.wanted) << c.label;
    });
    wait_for_waiters(budget, 1);
    EXPECT_FALSE(granted) << c.label;
    held.reset();
    waiter.join();
    EXPECT_TRUE(granted) << c.label;
    EXPECT_EQ(budget.in_use(), 0U) << c.label;
  }
}

// A grant that gives part of its share back (a buffer that let its old copy
// go after growing by moving) lets a waiting request in, and returns only the
// rest when destroyed.
TEST(DecodeBudget, ShrinkingAGrantLetsAWaitingRequestIn) {
  DecodeBudget budget(100);
  std::optional<DecodeGrant> held(budget.reserve(90));
  std::atomic<bool> granted{false};
  std::thread waiter([&] {
    DecodeGrant grant = budget.reserve(50);
    granted = true;
  });
  wait_for_waiters(budget, 1);
  EXPECT_FALSE(granted);
  held->shrink_to(95);
  EXPECT_EQ(held->bytes(), 90U);
  held->shrink_to(40);
  waiter.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(held->bytes(), 40U);
  EXPECT_EQ(budget.in_use(), 40U);
  held.reset();
  EXPECT_EQ(budget.in_use(), 0U);
}

// Arrival order is kept: a small request that would fit does not overtake a
// large one already waiting, so large entries are never starved.
TEST(DecodeBudget, ALaterSmallRequestQueuesBehindAWaitingLargeOne) {
  DecodeBudget budget(100);
  std::optional<DecodeGrant> held(budget.reserve(60));
  std::vector<int> order;
  std::mutex order_mutex;
  auto take = [&](std::size_t bytes, int id) {
    DecodeGrant grant = budget.reserve(bytes);
    std::lock_guard lock(order_mutex);
    order.push_back(id);
  };
  std::thread large(take, 80, 1);
  wait_for_waiters(budget, 1);
  // 30 would fit beside the 60 held, but not beside the large grant, so the
  // small one can only be served once the large one has been recorded.
  std::thread small(take, 30, 2);
  wait_for_waiters(budget, 2);
  held.reset();
  large.join();
  small.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Many threads with sizes up to the whole budget: every request is served
// (no deadlock) and the bytes held at once never pass the budget.
TEST(DecodeBudget, ConcurrentReadersNeverPassTheBudgetAndAllFinish) {
  constexpr std::size_t kCapacity = 1000;
  DecodeBudget budget(kCapacity);
  std::atomic<std::size_t> held{0};
  std::atomic<std::size_t> peak{0};
  std::atomic<int> served{0};
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      std::uniform_int_distribution<std::size_t> size(0, kCapacity);
      for (int i = 0; i < 300; ++i) {
        const DecodeGrant grant = budget.reserve(size(random));
        const std::size_t now = held += grant.bytes();
        std::size_t seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        held -= grant.bytes();
        ++served;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(served, 8 * 300);
  EXPECT_LE(peak, kCapacity);
  EXPECT_EQ(budget.in_use(), 0U);
}

// A grant that grows waits like a request for what it adds, unless it is the
// oldest grant held: that one grows at once, even past the budget, so two
// grants growing at the same time never wait on each other.
TEST(DecodeBudget, GrowthWaitsForRoomExceptForTheOldestGrant) {
  DecodeBudget budget(100);
  std::optional<DecodeGrant> oldest(budget.reserve(60));
  DecodeGrant younger = budget.reserve(30);
  std::atomic<bool> grown{false};
  std::thread grower([&] {
    younger.grow_to(50);  // 20 more does not fit beside 90
    grown = true;
  });
  oldest->grow_to(90);  // the oldest passes the budget rather than wait
  EXPECT_EQ(oldest->bytes(), 90U);
  EXPECT_FALSE(grown);
  oldest.reset();
  grower.join();
  EXPECT_TRUE(grown);
  EXPECT_EQ(younger.bytes(), 50U);
  EXPECT_EQ(budget.in_use(), 50U);
}

// The buffer holds its share of the budget while it lives: the declared size,
// or the entry limit when the archive records none; a size past the limit is
// refused before anything is reserved.
TEST(EntryBuffer, HoldsTheDeclaredSizeInTheBudget) {
  DecodeBudget budget(kDecodeBudgetBytes);
  {
    auto declared = EntryBuffer::start(std::uint64_t{5000}, budget);
    ASSERT_TRUE(declared.ok());
    EXPECT_EQ(budget.in_use(), 5000U);
    auto unknown = EntryBuffer::start(std::nullopt, budget);
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(budget.in_use(), 5000U + kMaxEntryBytes);
  }
  EXPECT_EQ(budget.in_use(), 0U);
  auto past = EntryBuffer::start(std::uint64_t{kMaxEntryBytes} + 1, budget);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), "Not enough memory");
  EXPECT_EQ(budget.in_use(), 0U);
}

// A true claim sizes the buffer at once up to 4 MiB, and beyond it makes the
// buffer move once, straight to its size; a false claim never sizes the
// buffer beyond its first stretch or what the output needs, and output past a
// small claim still grows. The bytes come out as they went in, and a large
// false claim's first stretch, mapped ahead, goes back with the output.
TEST(EntryBuffer, GrowsToATrueClaimInOneStepAndIgnoresFalseOnes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* label;
    std::optional<std::uint64_t> declared;
    std::size_t produced;
    std::vector<std::size_t> capacities;  // each capacity the buffer had, in order
    std::size_t taken_capacity;           // the capacity of the bytes taken
  };
  for (const Case& c : {
           Case{"true claim", 3 * kMiB + 7, 3 * kMiB + 7, {3 * kMiB + 7}, 3 * kMiB + 7},
           Case{"large true claim",
                5 * kMiB + 7,
                5 * kMiB + 7,
                {4 * kMiB, 5 * kMiB + 7},
                5 * kMiB + 7},
           Case{"small true claim", 100, 100, {100}, 100},
           Case{"false large claim", 512 * kMiB, 1000, {4 * kMiB}, 1000},
           Case{"false small claim", 10, 9000, {4096, 8192, 16384}, 16384},
           Case{"no claim", std::nullopt, 2 * kMiB, {kMiB, 2 * kMiB}, 2 * kMiB},
       }) {
    DecodeBudget budget(kDecodeBudgetBytes);
    auto buffer = EntryBuffer::start(c.declared, budget);
    ASSERT_TRUE(buffer.ok()) << c.label;
    Bytes expected(c.produced);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expected[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::vector<std::size_t> capacities;
    for (std::size_t written = 0; written < c.produced;) {
      const std::size_t n = std::min<std::size_t>(4096, c.produced - written);
      ASSERT_TRUE(buffer->append({expected.data() + written, n}).ok()) << c.label;
      written += n;
      if (capacities.empty() || capacities.back() != buffer->capacity()) {
        capacities.push_back(buffer->capacity());
      }
    }
    EXPECT_EQ(capacities, c.capacities) << c.label;
    const Bytes taken = std::move(*buffer).take();
    EXPECT_EQ(taken, expected) << c.label;
    EXPECT_EQ(taken.capacity(), c.taken_capacity) << c.label;
  }
}

}  // namespace
}  // namespace kv
