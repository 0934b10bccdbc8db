// Mapping the memory of a buffer about to be filled on a thread of the
// process's own, while the caller goes on producing what fills it: the page
// faults of fresh memory (dear in a virtual machine) then run beside the
// decoder instead of in line with it. Pages the caller reaches first fault as
// usual; like prefault_for_write it is only a hint and never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

class BackgroundPrefault {
 public:
  BackgroundPrefault() = default;
  // Queues [data, data + size), writable memory of the caller's that must
  // stay its own until stop() returns.
  BackgroundPrefault(std::uint8_t* data, std::size_t size);
  BackgroundPrefault(BackgroundPrefault&& other) noexcept = default;
  BackgroundPrefault& operator=(BackgroundPrefault&& other) noexcept;
  BackgroundPrefault(const BackgroundPrefault&) = delete;
  BackgroundPrefault& operator=(const BackgroundPrefault&) = delete;
  ~BackgroundPrefault() { stop(); }

  // Returns once the thread no longer touches the range (it stops between two
  // stretches of a few hundred kilobytes).
  void stop();

  struct Job;  // shared with the thread

 private:
  std::shared_ptr<Job> job_;
};

}  // namespace kv
