// What is kept open for the inner Rar and 7z archives of one book, so that a
// solid inner archive is decoded once while its book is open, as the book's
// own pages are: a BookReadingState over the inner archive's file (an inner
// Rar's extracted file; an inner 7z's bytes written to a file of the book's
// folder when a page of it is first read), keeping the pages of that inner
// archive its walks pass, within the memory the book's own kept pages use.
//
// Only the inner archives of the last two read from are held, least recently
// used dropped first: dropping one drops its state, its kept pages, its spill
// file and its 7z file, and gives the memory back. One object belongs to one
// installed book and goes with it.
//
// Thread safety: any number of threads may read at once; a state is made
// once per inner archive, a reader of the same one waiting for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/book/kept_pages.h"
#include "core/sources/book/page_entry.h"

namespace kv {

class BookReadingState;

class InnerReadingStates {
 public:
  // `pages` are the book's pages: the inner archives' names come from them.
  // Files go in `folder`, named from `file_prefix`; `memory` is the book's.
  InnerReadingStates(const std::vector<PageEntry>& pages, KeptPagesFolder folder,
                     std::string file_prefix, std::shared_ptr<KeptMemory> memory);
  ~InnerReadingStates();
  InnerReadingStates(const InnerReadingStates&) = delete;
  InnerReadingStates& operator=(const InnerReadingStates&) = delete;

  // Whether pages of `inner` are read here: an inner Rar with its file, or an
  // inner 7z.
  static bool serves(const NestedPage& inner);

  // Entry `name` of the inner archive `inner`, as read_rar_entry (over the
  // extracted file) or read_7z_entry (over the inner archive's bytes) gives
  // it. `read_outer` gives the inner archive's bytes from the book.
  Result<SharedBytes> read(const NestedPage& inner, const std::string& name,
                           const std::function<Result<SharedBytes>()>& read_outer);

  // For tests and benchmarks: the outer names held, least recently used
  // first, and the state of one of them (null when not held).
  std::vector<std::string> held();
  std::shared_ptr<BookReadingState> state_of(const std::string& outer);

  struct Held;  // one inner archive's state and files

 private:
  std::shared_ptr<Held> held_for(const std::string& outer);

  const KeptPagesFolder folder_;
  const std::string file_prefix_;
  const std::shared_ptr<KeptMemory> memory_;
  // The page names of each inner archive.
  std::unordered_map<std::string, std::unordered_set<std::string>> page_names_;

  std::mutex mutex_;                       // guards the two below
  std::list<std::shared_ptr<Held>> held_;  // least recently used first
  std::uint64_t next_file_ = 0;
};

// How many inner archives keep their state at once.
inline constexpr std::size_t kHeldInnerArchives = 2;

}  // namespace kv
