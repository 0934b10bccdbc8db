#include "core/imaging/thumbnail_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/imaging/thumb_channel.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/inner_reading_states.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_reads_in_flight.h"

namespace kv {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartPause{1200};
constexpr milliseconds kFullChannelRetry{20};
constexpr milliseconds kMostPauseAfterItem{60};
constexpr std::size_t kChannelRoom = 8;

struct Job {
  std::uint64_t generation = 0;
  std::uint64_t page_count = 0;
  std::atomic<std::uint64_t> done{0};
  ThumbChannel channel{kChannelRoom};

  bool current() const { return current_book_generation() == generation; }
  bool cached(std::uint64_t index) const { return thumbnail_cache().contains(generation, index); }
};

// False when the item was dropped: another book was installed or the channel closed.
bool send_page_for_thumbnail(Job& job, ThumbJob item) {
  for (;;) {
    if (!job.current()) return false;
    switch (job.channel.try_send(item)) {
      case ThumbChannel::SendOutcome::kQueued:
        return true;
      case ThumbChannel::SendOutcome::kClosed:
        return false;
      case ThumbChannel::SendOutcome::kFull:
        std::this_thread::sleep_for(kFullChannelRetry);
        break;
    }
  }
}

void thumbnail_worker_loop(Job& job) {
  while (job.current()) {
    std::optional<ThumbJob> item = job.channel.receive();
    if (!item) return;
    const auto started = std::chrono::steady_clock::now();
    thumbnail_from_bytes(job.generation, item->index, *item->bytes);
    item.reset();
    if (job.current()) {
      const std::uint64_t done = job.done.fetch_add(1) + 1;
      if (job.current()) store_thumb_completed(std::min(job.page_count, done));
    }
    if (job.current()) {
      // Leaves the processor to page reads for as long as the item took.
      const auto took = std::chrono::steady_clock::now() - started;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(took, kMostPauseAfterItem));
    }
  }
}

// Every read of the sweep lets page reads someone waits for go first.
void give_way_to_page_reads() { page_reads_in_flight().wait_for_quiet(kSweepQuietAfterPageRead); }

// Pages stored in the book itself, in page order, through what is kept open
// for the book (a solid archive is decoded once, whatever the order), leaving
// the page cache to the reader.
void plain_pass(Job& job, const CurrentArchive& book) {
  for (std::uint64_t index = 0; index < book.pages.size(); ++index) {
    if (!job.current()) return;
    if (book.pages[index].nested || job.cached(index)) continue;
    give_way_to_page_reads();
    if (!job.current()) return;
    auto bytes = read_page_bytes_uncached(index);
    if (!bytes) continue;
    if (!send_page_for_thumbnail(job, ThumbJob{index, std::move(*bytes)})) return;
  }
}

struct GroupPage {
  std::uint64_t index;
  const std::string* name;
};

// One run of consecutive pages from the same inner archive. An inner Rar or
// 7z is read through what is kept open for the book's inner archives, in page
// order like the book's own pages, so that what the sweep decodes the reader
// finds kept and the other way round; an inner Zip is read once.
void group_pass(Job& job, const CurrentArchive& book, const NestedPage& inner,
                const std::vector<GroupPage>& group) {
  if (InnerReadingStates::serves(inner)) {
    for (const GroupPage& page : group) {
      if (!job.current()) return;
      give_way_to_page_reads();
      if (!job.current()) return;
      auto bytes = read_page_bytes_uncached(page.index);
      if (!bytes) return;
      if (!send_page_for_thumbnail(job, ThumbJob{page.index, std::move(*bytes)})) return;
    }
    return;
  }
  if (inner.inner_kind != ArchiveKind::kZip) return;
  give_way_to_page_reads();
  auto archive = read_archive_entry(book.path, book.kind, inner.outer);
  if (!archive) return;
  for (const GroupPage& page : group) {
    if (!job.current()) return;
    auto bytes = read_zip_entry_from_bytes(*archive, *page.name);
    if (!bytes) continue;
    if (!send_page_for_thumbnail(job, ThumbJob{page.index, share_bytes(std::move(*bytes))})) return;
  }
}

void nested_pass(Job& job, const CurrentArchive& book) {
  std::size_t i = 0;
  const std::size_t count = book.pages.size();
  while (i < count) {
    if (!job.current()) return;
    if (!book.pages[i].nested) {
      ++i;
      continue;
    }
    const NestedPage& inner = *book.pages[i].nested;
    std::vector<GroupPage> group;
    for (; i < count && book.pages[i].nested && book.pages[i].nested->outer == inner.outer; ++i) {
      if (!job.cached(i)) group.push_back(GroupPage{i, &book.pages[i].name});
    }
    if (!group.empty()) group_pass(job, book, inner, group);
  }
}

}  // namespace

unsigned thumbnail_worker_count(unsigned processors) {
  return processors < 2 ? 1 : std::min(processors - 1, 2U);
}

void thumbnail_generator(std::uint64_t generation) {
  std::this_thread::sleep_for(kStartPause);
  if (current_book_generation() != generation) return;
  const std::optional<CurrentArchive> book = copy_current_book();
  if (!book) return;
  Job job;
  job.generation = generation;
  job.page_count = book->pages.size();
  const std::uint64_t cached = thumbnail_cache().count(generation);
  job.done = cached;
  store_thumb_total(job.page_count);
  store_thumb_completed(cached);

  std::vector<std::thread> workers;
  const unsigned worker_count = thumbnail_worker_count(std::thread::hardware_concurrency());
  for (unsigned w = 0; w < worker_count; ++w)
    workers.emplace_back(thumbnail_worker_loop, std::ref(job));
  plain_pass(job, *book);
  nested_pass(job, *book);
  job.channel.close();
  for (std::thread& worker : workers) worker.join();
  if (job.current()) store_thumb_completed(job.page_count);
}

}  // namespace kv
