#include "app/large_stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <limits>
#include <thread>

namespace kv::app {
namespace {

TEST(RunOnThreadWithStack, RunsOnAnotherThreadWithTheStackAskedFor) {
  constexpr std::size_t kStack = std::size_t{8} * 1024 * 1024;
  std::size_t stack = 0;
  std::thread::id runner;
  ASSERT_TRUE(run_on_thread_with_stack(kStack, [&] {
    runner = std::this_thread::get_id();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }));
  EXPECT_NE(runner, std::this_thread::get_id());
  EXPECT_GE(stack, kStack);
}

TEST(RunOnThreadWithStack, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  EXPECT_FALSE(
      run_on_thread_with_stack(std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kv::app
