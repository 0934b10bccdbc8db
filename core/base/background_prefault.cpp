#include "core/base/background_prefault.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/base/prefault.h"

namespace kv {

// A stretch is mapped with the job's lock held, so stop() waits at most one.
constexpr std::size_t kStretch = std::size_t{256} << 10;

struct BackgroundPrefault::Job {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::mutex mutex;      // held while a stretch is mapped
  bool stopped = false;  // guarded by mutex
};

namespace {

// One thread for the whole process, never stopped, like the process's other
// stores: jobs queue in the order they came.
class PrefaultThread {
 public:
  PrefaultThread() {
    std::thread([this] { run(); }).detach();
  }

  void add(std::shared_ptr<BackgroundPrefault::Job> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<BackgroundPrefault::Job> job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      for (std::size_t done = 0; done < job->size; done += kStretch) {
        std::lock_guard lock(job->mutex);
        if (job->stopped) break;
        prefault_for_write(job->data + done, std::min(kStretch, job->size - done));
      }
    }
  }

  std::mutex mutex_;  // guards jobs_
  std::condition_variable changed_;
  std::deque<std::shared_ptr<BackgroundPrefault::Job>> jobs_;
};

PrefaultThread& prefault_thread() {
  static auto* thread = new PrefaultThread();
  return *thread;
}

}  // namespace

BackgroundPrefault::BackgroundPrefault(std::uint8_t* data, std::size_t size)
    : job_(std::make_shared<Job>()) {
  job_->data = data;
  job_->size = size;
  prefault_thread().add(job_);
}

BackgroundPrefault& BackgroundPrefault::operator=(BackgroundPrefault&& other) noexcept {
  if (this != &other) {
    stop();
    job_ = std::move(other.job_);
  }
  return *this;
}

void BackgroundPrefault::stop() {
  if (!job_) return;
  {
    std::lock_guard lock(job_->mutex);
    job_->stopped = true;
  }
  job_.reset();
}

}  // namespace kv
