// An elastic pool of threads for blocking work: a job starts on an idle
// thread or on a new one when none is idle, so concurrent jobs run in
// parallel. Idle threads retire after a while. Every job has a number, unique
// within the pool, that failure texts name.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kv {

class BlockingPool {
 public:
  using Work = std::function<void()>;
  // Receives the pool's failure text: "task N panicked: <what>" when the work
  // threw, "task N was cancelled" when the pool shut down before it ran.
  using OnFailure = std::function<void(std::string)>;

  explicit BlockingPool(std::size_t max_threads = 512,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  // Cancels queued jobs and waits for running ones.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(Work work, OnFailure on_failure);

  // Cancels the jobs that have not started and waits until every thread has
  // ended; later submissions are cancelled at once.
  void shutdown();

  std::size_t thread_count() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The process-wide pool shared by slow commands and background jobs. It is
// never shut down: at exit, running jobs are abandoned.
BlockingPool& process_blocking_pool();

}  // namespace kv
