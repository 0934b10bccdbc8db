/*
 * Merges overlapping reads of one page. The first caller for a key stores a shared future in the
 * map and reads. Later callers with the same key wait on that future. The key leaves the map
 * before the promise is set, so any read that starts afterwards reads again.
 */
#include "core/sources/book/page_reads_in_flight.h"

#include <exception>
#include <new>
#include <optional>

#include "core/sources/archives/entry_size_limit.h"

namespace kv {

Result<SharedBytes> PageReadsInFlight::share(std::uint64_t generation, std::uint64_t index,
                                             const FileIdentity& file, const Read& read) {
  // The whole call, waiting included, counts as a foreground read.
  const ForegroundReads::Scope foreground(foreground_);
  const Key key{generation, index, file};
  std::promise<Result<SharedBytes>> promise;
  {
    std::unique_lock lock(mutex_);
    // first is false when a read with this key is already running.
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
  const auto finish = [&] {
    std::lock_guard lock(mutex_);
    reads_.erase(key);
  };
  std::optional<Result<SharedBytes>> result;
  try {
    result.emplace(read());
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an error result, and waiters receive it too.
    result.emplace(Err(kNotEnoughMemoryText));
  } catch (...) {
    // Waiters get what the reader threw, and the next read of the page
    // reads again rather than finding this one's abandoned promise.
    finish();
    promise.set_exception(std::current_exception());
    throw;
  }
  finish();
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
