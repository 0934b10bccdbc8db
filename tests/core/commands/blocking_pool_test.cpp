#include "core/commands/blocking_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <stdexcept>

#include "core/commands/slow_commands.h"
#include "tests/core/commands/test_calls.h"

namespace kv {
namespace {

using testing::make_call;
using testing::ReplyLog;

TEST(BlockingPool, RunsConcurrentJobsInParallel) {
  BlockingPool pool;
  std::latch both_running(2);
  std::promise<void> first_done;
  std::promise<void> second_done;
  // Each job waits for the other: this only finishes if they run at once.
  pool.submit(
      [&] {
        both_running.arrive_and_wait();
        first_done.set_value();
      },
      nullptr);
  pool.submit(
      [&] {
        both_running.arrive_and_wait();
        second_done.set_value();
      },
      nullptr);
  first_done.get_future().wait();
  second_done.get_future().wait();
  EXPECT_GE(pool.thread_count(), 2u);
}

TEST(BlockingPool, IdleThreadsRetire) {
  BlockingPool pool(512, std::chrono::milliseconds(50));
  std::promise<void> done;
  pool.submit([&] { done.set_value(); }, nullptr);
  done.get_future().wait();
  EXPECT_EQ(pool.thread_count(), 1u);
  for (int i = 0; i < 250 && pool.thread_count() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(pool.thread_count(), 0u);
}

TEST(BlockingPool, ThrowingJobReportsTheFailureAndThePoolGoesOn) {
  BlockingPool pool;
  std::promise<std::string> failure;
  pool.submit([] { throw std::runtime_error("bad page"); },
              [&](std::string text) { failure.set_value(std::move(text)); });
  EXPECT_EQ(failure.get_future().get(), "task 1 panicked: bad page");

  std::promise<std::string> second;
  pool.submit([] { throw 42; }, [&](std::string text) { second.set_value(std::move(text)); });
  EXPECT_EQ(second.get_future().get(), "task 2 panicked");

  std::promise<void> after;
  pool.submit([&] { after.set_value(); }, nullptr);
  after.get_future().wait();
}

TEST(BlockingPool, ShutdownCancelsJobsThatHaveNotStarted) {
  BlockingPool pool(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  pool.submit(
      [&] {
        started.set_value();
        released.wait();
      },
      nullptr);
  started.get_future().wait();

  std::promise<std::string> cancelled;
  bool ran = false;
  pool.submit([&] { ran = true; }, [&](std::string text) { cancelled.set_value(std::move(text)); });
  std::thread stopper([&] { pool.shutdown(); });
  EXPECT_EQ(cancelled.get_future().get(), "task 2 was cancelled");
  release.set_value();
  stopper.join();
  EXPECT_FALSE(ran);

  std::string late;
  pool.submit([] {}, [&](std::string text) { late = std::move(text); });
  EXPECT_EQ(late, "task 3 was cancelled");
}

CommandReply echo_after_wait(const CommandCall& call) {
  // Waits as long as the call asks, so calls can finish out of order.
  const auto delay = std::get<Json>(call.args).at("ms").get<int>();
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return CommandReply::json(std::to_string(delay));
}

TEST(RunSlowCommand, RepliesInCompletionOrderFromPoolThreads) {
  BlockingPool pool;
  ReplyLog log;
  run_slow_command(pool, make_call("slow", R"({"ms":300})", log.channel("first")), echo_after_wait);
  run_slow_command(pool, make_call("slow", R"({"ms":0})", log.channel("second")), echo_after_wait);
  const auto replies = log.wait_for(2);
  EXPECT_EQ(replies[0].tag, "second");
  EXPECT_EQ(replies[1].tag, "first");
  EXPECT_EQ(replies[1].reply.text, "300");
  for (const auto& entry : replies) EXPECT_NE(entry.thread, std::this_thread::get_id());
}

CommandReply throws_midway(const CommandCall&) { throw std::out_of_range("index 9 of 3"); }

TEST(RunSlowCommand, ThrowingOperationRepliesThePoolsFailureText) {
  BlockingPool pool;
  ReplyLog log;
  run_slow_command(pool, make_call("get_page", "{}", log.channel()), throws_midway);
  const auto replies = log.wait_for(1);
  EXPECT_EQ(replies[0].reply.kind, CommandReply::Kind::kError);
  EXPECT_EQ(replies[0].reply.text, "task 1 panicked: index 9 of 3");
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace kv
