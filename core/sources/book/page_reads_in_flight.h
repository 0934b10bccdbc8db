// Reads of one page that overlap share one read. A page too large for the
// page cache is otherwise decoded, and held, once per reader: four readers
// of one page of a gigabyte would hold four gigabytes. Every read through
// here is one a reader waits for or is about to (the read ahead), which the
// thumbnail sweep lets go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <tuple>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/book/foreground_reads.h"
#include "core/sources/file_identity.h"

namespace kv {

class PageReadsInFlight {
 public:
  using Read = std::function<Result<SharedBytes>()>;

  // Runs `read`, unless a read of the same page of the same book generation,
  // from the file with the same identity, is in progress: then waits for it
  // and gives its result (or what it threw).
  Result<SharedBytes> share(std::uint64_t generation, std::uint64_t index, const FileIdentity& file,
                            const Read& read);

  // For tests: callers waiting now for another caller's read.
  std::size_t waiting();

  // Returns once no read is in progress here and the last one ended `quiet`
  // or longer ago.
  void wait_for_quiet(ForegroundReads::Clock::duration quiet) { foreground_.wait_for_quiet(quiet); }

 private:
  using Key = std::tuple<std::uint64_t, std::uint64_t, FileIdentity>;

  std::mutex mutex_;  // guards the two below
  std::map<Key, std::shared_future<Result<SharedBytes>>> reads_;
  std::size_t waiting_ = 0;
  ForegroundReads foreground_;
};

// Process-wide and never destroyed, like the page caches.
PageReadsInFlight& page_reads_in_flight();

}  // namespace kv
