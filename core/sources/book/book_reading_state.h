// What is kept open for the current archive book between page reads: for Rar
// and 7z a decoder positioned after the last entry it produced (entries in
// archive order), with the pages it decoded kept (KeptPages) unless the
// archive is known not to be solid; for a non-solid Rar also where each
// entry's block lies (RarBlockIndex), so that a page away from the decoder's
// place is read from its own block instead of walking there; a 7z is taken
// for solid unless passing its first entries proves to be a seek; for Zip the
// parsed central directory (the one the open listed, while the file is the one
// listed). One state belongs to one installed book and is
// dropped with it; it also belongs to one file identity (device, inode, size,
// modification time): when the file at the book's path changes, everything
// kept is dropped first.
//
// Every read gives exactly what read_archive_entry gives for the same book and
// name: a failure inside the state is never the answer, the plain read is.
//
// Thread safety: any number of threads may read at once. Reads of kept pages
// and of Zip entries run in parallel; reads that need the decoder take it in
// the order they asked (FifoMutex), and a read that waited first looks again
// at the kept pages, which the walk before it may have filled. `mutex_` guards
// only the identity, the epoch and the pointers to what is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/base/bytes.h"
#include "core/base/fifo_mutex.h"
#include "core/base/result.h"
#include "core/sources/archives/archive_kind.h"
#include "core/sources/archives/entry_cursor.h"
#include "core/sources/archives/rar_block_index.h"
#include "core/sources/archives/zip_book.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/kept_pages.h"
#include "core/sources/file_identity.h"

namespace kv {

// Decoded pages kept in memory per book; beyond this they go to the spill file.
inline constexpr std::size_t kKeptPagesMemoryBudget = std::size_t{256} << 20;

class BookReadingState {
 public:
  // `page_names` are the book's own (not nested) page entries: the entries
  // worth keeping when a walk passes them. `spill_folder` and
  // `spill_file_name` place KeptPages' file. `listed` is the Zip book as
  // the open listed it, served while the file keeps that identity.
  BookReadingState(std::filesystem::path path, ArchiveKind kind,
                   std::unordered_set<std::string> page_names, KeptPagesFolder spill_folder,
                   std::string spill_file_name, std::size_t memory_budget = kKeptPagesMemoryBudget,
                   std::shared_ptr<const ZipBook> listed = nullptr);
  // Keeps pages in memory within the room `memory` has left, which other
  // states of the same book share.
  BookReadingState(std::filesystem::path path, ArchiveKind kind,
                   std::unordered_set<std::string> page_names, KeptPagesFolder spill_folder,
                   std::string spill_file_name, std::shared_ptr<KeptMemory> memory,
                   std::shared_ptr<const ZipBook> listed = nullptr);
  ~BookReadingState();
  BookReadingState(const BookReadingState&) = delete;
  BookReadingState& operator=(const BookReadingState&) = delete;

  // Looks at the book file and, for a non-solid Rar, indexes its blocks now,
  // so that the first page read does not pay for it. Never fails: what it
  // could not do, a read does.
  void prepare();

  // The bytes of entry `name` of the book, as read_archive_entry gives them.
  Result<SharedBytes> read(std::string_view name);

  // For a Zip book: where the inner archive `outer` lies in the book file
  // when find_stored_zip_entry gives it a range (worked out once per file
  // identity); nullopt for other books and when it must be read whole.
  std::optional<StoredRange> stored_inner_range(std::string_view outer);

  const std::filesystem::path& path() const { return path_; }
  ArchiveKind kind() const { return kind_; }

  // For tests and benchmarks: how many times a decoder was opened on the book,
  // the spill file of the kept pages, if any, and how many pages are kept.
  std::uint64_t decoder_opens();
  std::optional<std::filesystem::path> spill_path();
  std::size_t kept_page_count();

 private:
  struct Kept;  // what one file identity keeps

  std::shared_ptr<Kept> kept_for(const FileIdentity& identity);
  // What is kept for the file as it is now; null when it cannot be looked at.
  std::shared_ptr<Kept> kept_for_file();
  Result<SharedBytes> read_zip(const std::shared_ptr<Kept>& kept, std::string_view name);
  // For a non-solid Rar: the entry read from its own block, when the walk
  // would have to pass more than a few headers to reach it; nullopt when the
  // walk is the way (or the direct read failed, and the walk gives the answer).
  std::optional<SharedBytes> read_rar_alone(Kept& kept, std::string_view name);
  Result<SharedBytes> read_walking(const std::shared_ptr<Kept>& kept, std::string_view name);
  Result<SharedBytes> walk_to(Kept& kept, std::string_view name);

  const std::filesystem::path path_;
  const ArchiveKind kind_;
  const std::unordered_set<std::string> page_names_;
  const KeptPagesFolder spill_folder_;
  const std::string spill_file_name_;
  const std::shared_ptr<KeptMemory> memory_;

  std::mutex mutex_;  // guards the four below
  std::optional<FileIdentity> identity_;
  std::shared_ptr<Kept> kept_;
  std::uint64_t epochs_ = 0;               // a new Kept per identity seen
  std::shared_ptr<const ZipBook> listed_;  // until the first Kept takes it

  FifoMutex decoder_turn_;           // held while a walk uses Kept::cursor
  std::uint64_t decoder_opens_ = 0;  // guarded by decoder_turn_
};

}  // namespace kv
