#include "core/sources/book/book_reading_state.h"

#include <atomic>
#include <new>
#include <unordered_map>
#include <utility>

#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/book/freed_memory.h"

namespace kv {

struct BookReadingState::Kept {
  Kept(std::shared_ptr<KeptMemory> memory, KeptPagesFolder folder, std::string file_name)
      : pages(std::move(memory), std::move(folder), std::move(file_name)) {}

  KeptPages pages;

  // The walk, used only by the holder of decoder_turn_.
  std::unique_ptr<EntryCursor> cursor;
  std::unordered_set<std::string> passed;  // names the cursor has gone by since it was opened
  bool decode_passed = false;              // passing entries has proved to decode them
  // The place among the Rar's file headers of the last one the cursor gave,
  // -1 before the first; read without the turn as a hint of where it stands.
  std::atomic<std::int64_t> cursor_rank{-1};

  std::once_flag rar_index_once;
  std::optional<RarBlockIndex> rar_index;  // set once, then only read
  std::mutex rar_reader_mutex;             // guards rar_reader
  std::unique_ptr<RarBlockReader> rar_reader;

  void drop_cursor() {
    cursor.reset();
    cursor_rank.store(-1);
  }

  const RarBlockIndex* rar_index_of(const std::filesystem::path& path) {
    std::call_once(rar_index_once, [&] {
      rar_index = RarBlockIndex::build(path);
      if (rar_index) rar_reader = std::make_unique<RarBlockReader>(path, *rar_index);
    });
    return rar_index ? &*rar_index : nullptr;
  }

  // A 7z cursor cannot tell a non-solid archive; a probe of its own can.
  std::once_flag seeks_once;
  bool passes_by_seeking = false;

  bool worth_keeping(const std::filesystem::path& path, ArchiveKind kind, const EntryCursor& walk) {
    if (!walk.may_be_solid()) return false;
    if (kind != ArchiveKind::kSevenZip) return true;
    std::call_once(seeks_once, [&] { passes_by_seeking = sevenz_passes_by_seeking(path); });
    return !passes_by_seeking;
  }

  std::mutex zip_mutex;  // guards the three below
  std::shared_ptr<const ZipBook> zip;
  bool zip_failed = false;
  std::unordered_map<std::string, std::optional<StoredRange>> inner_ranges;
};

namespace {

// Passing this many headers costs less than reading an entry from its own
// block (a copy of the block and a new decoder).
constexpr std::int64_t kHeadersWorthWalking = 8;

Result<SharedBytes> read_plainly(const std::filesystem::path& path, ArchiveKind kind,
                                 std::string_view name) {
  auto bytes = read_archive_entry(path, kind, name);
  if (!bytes) return std::move(bytes).take_error();
  return share_bytes(std::move(*bytes));
}

}  // namespace

BookReadingState::BookReadingState(std::filesystem::path path, ArchiveKind kind,
                                   std::unordered_set<std::string> page_names,
                                   KeptPagesFolder spill_folder, std::string spill_file_name,
                                   std::size_t memory_budget, std::shared_ptr<const ZipBook> listed)
    : BookReadingState(std::move(path), kind, std::move(page_names), std::move(spill_folder),
                       std::move(spill_file_name), std::make_shared<KeptMemory>(memory_budget),
                       std::move(listed)) {}

BookReadingState::BookReadingState(std::filesystem::path path, ArchiveKind kind,
                                   std::unordered_set<std::string> page_names,
                                   KeptPagesFolder spill_folder, std::string spill_file_name,
                                   std::shared_ptr<KeptMemory> memory,
                                   std::shared_ptr<const ZipBook> listed)
    : path_(std::move(path)),
      kind_(kind),
      page_names_(std::move(page_names)),
      spill_folder_(std::move(spill_folder)),
      spill_file_name_(std::move(spill_file_name)),
      memory_(std::move(memory)),
      listed_(std::move(listed)) {}

BookReadingState::~BookReadingState() {
  // The kept pages, the decoders and their buffers go now, and the memory
  // they held goes back to the system rather than staying with the allocator.
  {
    std::lock_guard lock(mutex_);
    kept_.reset();
    listed_.reset();
  }
  return_freed_memory();
}

std::shared_ptr<BookReadingState::Kept> BookReadingState::kept_for(const FileIdentity& identity) {
  std::shared_ptr<Kept> dropped;  // freed after the lock is released
  std::shared_ptr<const ZipBook> listed;
  std::lock_guard lock(mutex_);
  if (!kept_ || identity_ != identity) {
    dropped = std::move(kept_);
    identity_ = identity;
    kept_ = std::make_shared<Kept>(memory_, spill_folder_,
                                   spill_file_name_ + "-" + std::to_string(epochs_++));
    // The listed directory serves only the file it was read from.
    listed = std::move(listed_);
    if (listed && listed->identity() == identity) kept_->zip = std::move(listed);
  }
  return kept_;
}

std::shared_ptr<BookReadingState::Kept> BookReadingState::kept_for_file() {
  auto identity = file_identity(path_);
  if (identity) return kept_for(*identity);
  std::shared_ptr<Kept> dropped;
  std::lock_guard lock(mutex_);
  dropped = std::move(kept_);
  identity_.reset();
  return nullptr;
}

std::optional<StoredRange> BookReadingState::stored_inner_range(std::string_view outer) {
  if (kind_ != ArchiveKind::kZip) return std::nullopt;
  try {
    const std::shared_ptr<Kept> kept = kept_for_file();
    if (!kept) return std::nullopt;
    const std::string key(outer);
    {
      std::lock_guard lock(kept->zip_mutex);
      if (auto it = kept->inner_ranges.find(key); it != kept->inner_ranges.end()) return it->second;
    }
    // Checking the range reads it once; no lock is held meanwhile.
    const std::optional<StoredRange> range = find_stored_zip_entry(path_, outer);
    std::lock_guard lock(kept->zip_mutex);
    kept->inner_ranges.emplace(key, range);
    return range;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

void BookReadingState::prepare() {
  if (kind_ != ArchiveKind::kRar) return;
  try {
    if (const std::shared_ptr<Kept> kept = kept_for_file()) kept->rar_index_of(path_);
  } catch (const std::bad_alloc&) {
    return;
  }
}

Result<SharedBytes> BookReadingState::read(std::string_view name) {
  try {
    const std::shared_ptr<Kept> kept = kept_for_file();
    if (!kept) return read_plainly(path_, kind_, name);
    if (kind_ == ArchiveKind::kZip) return read_zip(kept, name);
    if (auto found = kept->pages.find(name); found && found->ok()) return std::move(**found);
    if (kind_ == ArchiveKind::kRar) {
      if (auto alone = read_rar_alone(*kept, name)) return std::move(*alone);
    }
    return read_walking(kept, name);
  } catch (const std::bad_alloc&) {
    return read_plainly(path_, kind_, name);
  }
}

Result<SharedBytes> BookReadingState::read_zip(const std::shared_ptr<Kept>& kept,
                                               std::string_view name) {
  std::shared_ptr<const ZipBook> book;
  {
    std::lock_guard lock(kept->zip_mutex);
    if (!kept->zip && !kept->zip_failed) {
      auto opened = ZipBook::open(path_);
      if (opened) kept->zip = std::move(*opened);
      kept->zip_failed = !opened;
    }
    book = kept->zip;
  }
  if (!book) return read_plainly(path_, kind_, name);
  auto bytes = book->read(name);
  if (!bytes) return read_plainly(path_, kind_, name);
  return share_bytes(std::move(*bytes));
}

std::optional<SharedBytes> BookReadingState::read_rar_alone(Kept& kept, std::string_view name) {
  const RarBlockIndex* index = kept.rar_index_of(path_);
  if (index == nullptr) return std::nullopt;
  const std::optional<RarBlockSpan> span = index->find(name);
  if (!span) return std::nullopt;
  const std::int64_t ahead = static_cast<std::int64_t>(span->rank) - kept.cursor_rank.load();
  if (ahead > 0 && ahead <= kHeadersWorthWalking) return std::nullopt;
  // The kept reader serves one read at a time; one beside it reads on its own.
  std::unique_lock turn(kept.rar_reader_mutex, std::try_to_lock);
  auto bytes =
      turn.owns_lock() ? kept.rar_reader->read(name) : read_rar_entry_alone(path_, *index, name);
  if (!bytes) return std::nullopt;
  return share_bytes(std::move(*bytes));
}

Result<SharedBytes> BookReadingState::read_walking(const std::shared_ptr<Kept>& kept,
                                                   std::string_view name) {
  std::lock_guard turn(decoder_turn_);
  // The walk before this one may have passed the entry.
  if (auto found = kept->pages.find(name); found && found->ok()) return std::move(**found);
  auto bytes = walk_to(*kept, name);
  if (bytes) return bytes;
  kept->drop_cursor();
  return read_plainly(path_, kind_, name);
}

Result<SharedBytes> BookReadingState::walk_to(Kept& kept, std::string_view name) {
  // An entry passed without being kept lies behind the cursor: start again.
  if (kept.cursor && kept.passed.count(std::string(name)) != 0) kept.drop_cursor();
  bool from_start = false;
  for (;;) {
    if (!kept.cursor) {
      auto opened = kind_ == ArchiveKind::kRar ? open_rar_cursor(path_) : open_7z_cursor(path_);
      if (!opened) return std::move(opened).take_error();
      ++decoder_opens_;
      kept.cursor = std::move(*opened);
      kept.passed.clear();
      from_start = true;
    }
    EntryCursor& cursor = *kept.cursor;
    auto entry = cursor.next();
    if (!entry) return std::move(entry).take_error();
    if (!*entry) {
      if (from_start) return Err("not found");  // the plain read gives the message
      kept.drop_cursor();
      continue;
    }
    kept.cursor_rank.fetch_add(1);
    // Only the first entry of a name is ever the one read by that name.
    if (!(*entry)->matchable || !kept.passed.insert((*entry)->name).second) continue;
    const bool wanted = (*entry)->name == name;
    kept.decode_passed = kept.decode_passed || cursor.passing_decodes();
    // In a solid archive every passed entry is decoded here rather than
    // skipped: skipping decodes it all the same, and libarchive's skips are
    // what loses its place in a solid block.
    if (!wanted && !kept.decode_passed) continue;
    auto bytes = cursor.read();
    if (!bytes) {
      // A read that fails after passing entries unread may be libarchive
      // losing its place in a solid block: decode everything from now on.
      kept.decode_passed = true;
      return std::move(bytes).take_error();
    }
    kept.decode_passed = kept.decode_passed || cursor.passing_decodes();
    SharedBytes shared = share_bytes(std::move(*bytes));
    if (page_names_.count((*entry)->name) != 0 && kept.worth_keeping(path_, kind_, cursor)) {
      kept.pages.keep((*entry)->name, shared);
    }
    if (wanted) return shared;
  }
}

std::uint64_t BookReadingState::decoder_opens() {
  std::lock_guard turn(decoder_turn_);
  return decoder_opens_;
}

std::size_t BookReadingState::kept_page_count() {
  std::shared_ptr<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
  }
  return kept ? kept->pages.size() : 0;
}

std::optional<std::filesystem::path> BookReadingState::spill_path() {
  std::shared_ptr<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
  }
  if (!kept) return std::nullopt;
  return kept->pages.spill_path();
}

}  // namespace kv
