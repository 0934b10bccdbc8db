// A reader turning pages forward asks for each page once the one before it
// has arrived, so the next page's decode would wait for this page's reply to
// be sent and read and for the next request to come in. After a page read
// that follows the one before it, of the same book, the next page is read on
// a thread of its own through the page cache and the in-flight reads
// (load_page_bytes), so the reader's request for it finds it cached or shares
// its read.
//
// Bounded: one page at most is read ahead at a time and one waits to start,
// a later one replacing it. One that has not started is dropped when a read
// does not follow the one before it (a jump) or when its book is no longer
// current; one that has started ends as any page read does, cached only while
// its book is current. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kv {

class PageReadAhead {
 public:
  // `read` reads page `index` of the current book; `current` gives the
  // current book generation.
  PageReadAhead(std::function<void(std::uint64_t index)> read,
                std::function<std::uint64_t()> current);
  // Drops what waits, lets the running read end and joins the thread.
  ~PageReadAhead();
  PageReadAhead(const PageReadAhead&) = delete;
  PageReadAhead& operator=(const PageReadAhead&) = delete;

  // Page `index` of book `generation` was just read for a reader.
  void after_read(std::uint64_t generation, std::uint64_t index);

  // For tests: returns once no read ahead waits or runs, and gives how many
  // have run so far.
  std::uint64_t wait_until_idle();

 private:
  struct Page {
    std::uint64_t generation = 0;
    std::uint64_t index = 0;
    bool operator==(const Page&) const = default;
  };

  void run();

  const std::function<void(std::uint64_t)> read_;
  const std::function<std::uint64_t()> current_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::optional<Page> last_;     // the last page read for a reader
  std::optional<Page> waiting_;  // the read ahead yet to start
  bool running_ = false;
  bool stopping_ = false;
  std::uint64_t runs_ = 0;
  std::thread thread_;  // last: started once the rest is set
};

// The process-wide read ahead over load_page_bytes and the current book;
// never destroyed, like the page caches.
PageReadAhead& page_read_ahead();

}  // namespace kv
