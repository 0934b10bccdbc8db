/*
 * Keeps a short least-recently-used list of Held entries, one per inner archive, each building a
 * BookReadingState over that archive's file on first read. read finds or adds the entry under the
 * list mutex, evicting the oldest beyond kHeldInnerArchives and freeing the evicted ones on a
 * detached thread. It then builds the state under the entry's own mutex, so only one reader makes
 * it. An inner Rar is read from its extracted file; an inner 7z's bytes are first written to a new
 * file in the book folder, and are read straight from memory when that fails.
 */
#include "core/sources/book/inner_reading_states.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/book/book_reading_state.h"

namespace kv {

// file_name comes from an increasing counter, so no two entries share a 7z or spill file name.
struct InnerReadingStates::Held {
  Held(std::string outer_name, std::string name_of_files)
      : outer(std::move(outer_name)), file_name(std::move(name_of_files)) {}
  ~Held() {
    state.reset();
    if (written) ::unlink(written->c_str());
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const std::string outer;
  const std::string file_name;  // what its files are named from, its own within the book
  std::mutex make_mutex;        // held while the state is made; guards the two below
  std::shared_ptr<BookReadingState> state;
  std::optional<std::filesystem::path> written;  // an inner 7z's file, removed with it
};

namespace {

// O_EXCL and O_NOFOLLOW make it fail on an existing name or a link; a failed write or close
// removes the partial file.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& file, const Bytes& data) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return Err(os_error_text(errno));
  const Status written = write_all(
      fd.get(), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) {
    ::unlink(file.c_str());
    return Err(written.error());
  }
  if (fd.close() != 0) {
    const int error = errno;
    ::unlink(file.c_str());
    return Err(os_error_text(error));
  }
  return file;
}

Result<SharedBytes> shared(Result<Bytes> bytes) {
  if (!bytes) return std::move(bytes).take_error();
  return share_bytes(std::move(*bytes));
}

// Dropping a state unmaps what it kept, tens of milliseconds for a few hundred
// megabytes: the read that dropped it does not wait for that.
void free_aside(std::list<std::shared_ptr<InnerReadingStates::Held>> dropped) {
  // The detached thread holds the last references; if a thread cannot start, the entries are freed
  // here on the caller's thread.
  if (dropped.empty()) return;
  try {
    std::thread([dropped = std::move(dropped)]() mutable { dropped.clear(); }).detach();
  } catch (const std::system_error&) {
    dropped.clear();
  }
}

}  // namespace

InnerReadingStates::InnerReadingStates(const std::vector<PageEntry>& pages, KeptPagesFolder folder,
                                       std::string file_prefix, std::shared_ptr<KeptMemory> memory)
    : folder_(std::move(folder)), file_prefix_(std::move(file_prefix)), memory_(std::move(memory)) {
  // Maps each inner archive's outer name to the names of its pages, for that archive's reading
  // state.
  for (const PageEntry& page : pages) {
    if (page.nested && serves(*page.nested)) page_names_[page.nested->outer].insert(page.name);
  }
}

InnerReadingStates::~InnerReadingStates() = default;

// An extracted file means an inner Rar; without one it is a 7z. A Rar without its file is not
// served here.
bool InnerReadingStates::serves(const NestedPage& inner) {
  return inner.extracted ? inner.inner_kind == ArchiveKind::kRar
                         : inner.inner_kind == ArchiveKind::kSevenZip;
}

std::shared_ptr<InnerReadingStates::Held> InnerReadingStates::held_for(const std::string& outer) {
  std::list<std::shared_ptr<Held>> dropped;
  std::shared_ptr<Held> found;
  {
    std::lock_guard lock(mutex_);
    // A match is moved to the end of the list, marking it most recently used.
    for (auto it = held_.begin(); it != held_.end() && !found; ++it) {
      if ((*it)->outer != outer) continue;
      held_.splice(held_.end(), held_, it);
      found = held_.back();
    }
    if (!found) {
      // With prefix "kept-pages-3", successive entries are named "kept-pages-3-inner-0",
      // "-inner-1", and so on; adding a third entry drops the front one.
      found =
          std::make_shared<Held>(outer, file_prefix_ + "-inner-" + std::to_string(next_file_++));
      held_.push_back(found);
      while (held_.size() > kHeldInnerArchives) dropped.splice(dropped.end(), held_, held_.begin());
    }
  }
  // Called after the lock is released, so eviction does not hold up other readers.
  free_aside(std::move(dropped));
  return found;
}

Result<SharedBytes> InnerReadingStates::read(
    const NestedPage& inner, const std::string& name,
    const std::function<Result<SharedBytes>()>& read_outer) {
  const std::shared_ptr<Held> held = held_for(inner.outer);
  std::shared_ptr<BookReadingState> state;
  {
    // Readers of the same inner archive wait here while its state is made; different inner
    // archives do not block each other.
    std::lock_guard make(held->make_mutex);
    if (!held->state) {
      std::filesystem::path file;
      if (inner.extracted) {
        file = *inner.extracted;
      } else {
        // On failure no state is stored, so the next read tries again from the start.
        auto bytes = read_outer();
        if (!bytes) return std::move(bytes).take_error();
        auto folder = folder_();
        // Without a file of its own the inner archive is read from its bytes.
        if (!folder) return shared(read_7z_entry_from_bytes(**bytes, name));
        auto written = write_new_file(*folder / (held->file_name + ".7z"), **bytes);
        if (!written) return shared(read_7z_entry_from_bytes(**bytes, name));
        file = *written;
        held->written = std::move(*written);
      }
      const auto names = page_names_.find(inner.outer);
      held->state = std::make_shared<BookReadingState>(
          file, inner.extracted ? ArchiveKind::kRar : ArchiveKind::kSevenZip,
          names == page_names_.end() ? std::unordered_set<std::string>{} : names->second, folder_,
          held->file_name, memory_);
    }
    state = held->state;
  }
  // Read outside make_mutex so reads of one state can overlap; the local pointer keeps the state
  // alive even if its entry is evicted meanwhile.
  return state->read(name);
}

std::vector<std::string> InnerReadingStates::held() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> outers;
  for (const auto& held : held_) outers.push_back(held->outer);
  return outers;
}

// Waits on make_mutex, so a state still being made is seen once it is finished.
std::shared_ptr<BookReadingState> InnerReadingStates::state_of(const std::string& outer) {
  std::shared_ptr<Held> found;
  {
    std::lock_guard lock(mutex_);
    for (const auto& held : held_) {
      if (held->outer == outer) found = held;
    }
  }
  if (!found) return nullptr;
  std::lock_guard make(found->make_mutex);
  return found->state;
}

}  // namespace kv
