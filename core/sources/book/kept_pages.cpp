/*
 * Keeps read pages by name, in memory while the shared KeptMemory budget allows, otherwise
 * appended to a spill file created in the book folder on first need. keep ignores a name already
 * kept; find returns in-memory bytes directly or reads the spilled range back. The destructor
 * unlinks the spill file and returns the memory it took to the budget.
 */
#include "core/sources/book/kept_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "core/base/fs_error.h"

namespace kv {

namespace {

// Loops over partial writes and retries on EINTR.
Status pwrite_all(int fd, const Bytes& bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Err(os_error_text(errno));
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

// Hitting end of file before size bytes are read is reported as EIO.
Result<Bytes> pread_all(int fd, std::uint64_t offset, std::size_t size) {
  Bytes bytes(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Err(os_error_text(errno));
    }
    if (got == 0) return Err(os_error_text(EIO));
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

// The check avoids overflow by comparing used with budget - bytes: budget 100, used 60, bytes 50
// gives 60 > 50, so it refuses. A failed compare_exchange_weak reloads used and the loop checks
// again.
bool KeptMemory::take(std::size_t bytes) {
  std::size_t used = used_.load();
  do {
    if (bytes > budget_ || used > budget_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

KeptPages::KeptPages(std::size_t memory_budget, KeptPagesFolder folder, std::string file_name)
    : KeptPages(std::make_shared<KeptMemory>(memory_budget), std::move(folder),
                std::move(file_name)) {}

KeptPages::KeptPages(std::shared_ptr<KeptMemory> memory, KeptPagesFolder folder,
                     std::string file_name)
    : memory_(std::move(memory)), folder_(std::move(folder)), file_name_(std::move(file_name)) {}

KeptPages::~KeptPages() {
  if (spill_path_) ::unlink(spill_path_->c_str());
  memory_->give_back(memory_used_);
}

// Callers hold mutex_; once the file is open, later calls return at once. O_EXCL refuses a name
// that already exists.
Status KeptPages::open_spill_file() {
  if (spill_fd_.valid()) return {};
  auto folder = folder_();
  if (!folder) return std::move(folder).take_error();
  std::filesystem::path path = *folder / file_name_;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return Err(os_error_text(errno));
  spill_fd_ = std::move(fd);
  spill_path_ = std::move(path);
  return {};
}

void KeptPages::keep(const std::string& name, const SharedBytes& bytes) {
  std::uint64_t offset = 0;
  {
    std::lock_guard lock(mutex_);
    // The first keep of a name wins; later ones are ignored.
    if (pages_.count(name) != 0) return;
    if (memory_->take(bytes->size())) {
      memory_used_ += bytes->size();
      pages_.emplace(name, Kept{bytes, {}});
      return;
    }
    // If the spill file cannot be opened, the page is simply not kept.
    if (!open_spill_file()) return;
    // The range is reserved under the lock; a later failed write leaves it unused rather than
    // giving it back.
    offset = spill_end_;
    spill_end_ += bytes->size();
  }
  // The claimed range is this writer's alone, so the write needs no lock.
  if (!pwrite_all(spill_fd_.get(), *bytes, offset)) return;
  // Recorded only after the write, so find never reads a range not yet written.
  std::lock_guard lock(mutex_);
  pages_.emplace(name, Kept{nullptr, Spilled{offset, bytes->size()}});
}

bool KeptPages::contains(std::string_view name) {
  std::lock_guard lock(mutex_);
  return pages_.find(name) != pages_.end();
}

std::size_t KeptPages::size() {
  std::lock_guard lock(mutex_);
  return pages_.size();
}

std::optional<Result<SharedBytes>> KeptPages::find(std::string_view name) {
  Spilled spilled;
  {
    std::lock_guard lock(mutex_);
    const auto it = pages_.find(name);
    if (it == pages_.end()) return std::nullopt;
    if (it->second.memory) return Result<SharedBytes>(it->second.memory);
    spilled = it->second.spilled;
  }
  // The buffer of spilled.size is allocated here, and a failed allocation becomes an error result.
  try {
    auto bytes = pread_all(spill_fd_.get(), spilled.offset, spilled.size);
    if (!bytes) return Result<SharedBytes>(std::move(bytes).take_error());
    return Result<SharedBytes>(share_bytes(std::move(*bytes)));
  } catch (const std::bad_alloc&) {
    return Result<SharedBytes>(Err("Not enough memory"));
  }
}

std::optional<std::filesystem::path> KeptPages::spill_path() {
  std::lock_guard lock(mutex_);
  return spill_path_;
}

}  // namespace kv
