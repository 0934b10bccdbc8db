#include "core/sources/book/page_reads_in_flight.h"

#include <new>
#include <optional>

#include "core/sources/archives/entry_size_limit.h"

namespace kv {

Result<SharedBytes> PageReadsInFlight::share(std::uint64_t generation, std::uint64_t index,
                                             const Read& read) {
  const ForegroundReads::Scope foreground(foreground_);
  const Key key{generation, index};
  std::promise<Result<SharedBytes>> promise;
  {
    std::unique_lock lock(mutex_);
    auto [it, first] = reads_.try_emplace(key);
    if (!first) {
      std::shared_future<Result<SharedBytes>> running = it->second;
      ++waiting_;
      lock.unlock();
      running.wait();
      lock.lock();
      --waiting_;
      return running.get();
    }
    it->second = promise.get_future().share();
  }
  std::optional<Result<SharedBytes>> result;
  try {
    result.emplace(read());
  } catch (const std::bad_alloc&) {
    result.emplace(Err(kNotEnoughMemoryText));
  }
  {
    std::lock_guard lock(mutex_);
    reads_.erase(key);
  }
  promise.set_value(*result);
  return std::move(*result);
}

std::size_t PageReadsInFlight::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

PageReadsInFlight& page_reads_in_flight() {
  static auto* reads = new PageReadsInFlight();
  return *reads;
}

}  // namespace kv
