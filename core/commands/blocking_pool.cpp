#include "core/commands/blocking_pool.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

namespace {

struct Job {
  std::uint64_t number;
  BlockingPool::Work work;
  BlockingPool::OnFailure on_failure;
};

std::string panic_text(std::uint64_t number, const std::string& what) {
  std::string text = "task " + std::to_string(number) + " panicked";
  if (!what.empty()) text += ": " + what;
  return text;
}

std::string cancelled_text(std::uint64_t number) {
  return "task " + std::to_string(number) + " was cancelled";
}

void run_job(Job& job) {
  std::string failure;
  try {
    job.work();
    return;
  } catch (const std::exception& e) {
    failure = panic_text(job.number, e.what());
  } catch (...) {
    failure = panic_text(job.number, "");
  }
  if (job.on_failure) job.on_failure(std::move(failure));
}

}  // namespace

// Shared with every pool thread, so a retiring thread never touches a
// destroyed pool.
struct BlockingPool::State {
  std::size_t max_threads;
  std::chrono::milliseconds idle_timeout;

  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable all_ended;
  std::deque<Job> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  std::uint64_t next_number = 1;
  bool stopping = false;

  static void worker(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
      if (!state->queue.empty()) {
        Job job = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        run_job(job);
        job = Job{};  // release captured state before taking the lock again
        lock.lock();
        continue;
      }
      if (state->stopping) break;
      ++state->idle;
      const bool woke = state->work_ready.wait_for(
          lock, state->idle_timeout, [&] { return !state->queue.empty() || state->stopping; });
      --state->idle;
      if (!woke) break;  // idle for too long: retire
    }
    --state->threads;
    if (state->threads == 0) state->all_ended.notify_all();
  }
};

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : state_(std::make_shared<State>()) {
  state_->max_threads = max_threads == 0 ? 1 : max_threads;
  state_->idle_timeout = idle_timeout;
}

BlockingPool::~BlockingPool() { shutdown(); }

void BlockingPool::submit(Work work, OnFailure on_failure) {
  std::unique_lock lock(state_->mutex);
  const std::uint64_t number = state_->next_number++;
  if (state_->stopping) {
    lock.unlock();
    if (on_failure) on_failure(cancelled_text(number));
    return;
  }
  state_->queue.push_back(Job{number, std::move(work), std::move(on_failure)});
  if (state_->idle >= state_->queue.size()) {
    state_->work_ready.notify_one();
    return;
  }
  if (state_->threads < state_->max_threads) {
    ++state_->threads;
    try {
      std::thread([state = state_] { State::worker(state); }).detach();
    } catch (const std::system_error& e) {
      --state_->threads;
      // With no thread at all the job would never run; with some, it waits
      // for one of them to come free.
      if (state_->threads == 0) {
        Job job = std::move(state_->queue.back());
        state_->queue.pop_back();
        lock.unlock();
        if (job.on_failure) job.on_failure(panic_text(job.number, e.what()));
      }
    }
  }
}

void BlockingPool::shutdown() {
  std::deque<Job> cancelled;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    cancelled.swap(state_->queue);
    state_->work_ready.notify_all();
  }
  for (Job& job : cancelled) {
    if (job.on_failure) job.on_failure(cancelled_text(job.number));
  }
  std::unique_lock lock(state_->mutex);
  state_->all_ended.wait(lock, [&] { return state_->threads == 0; });
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

BlockingPool& process_blocking_pool() {
  static auto* pool = new BlockingPool();  // never destroyed: exit abandons running jobs
  return *pool;
}

}  // namespace kv
