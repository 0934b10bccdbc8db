// The current book: the one process-wide book that pages are read from, and
// the book generation that tells every cache and job which book it serves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/sources/archives/archive_kind.h"
#include "core/sources/book/book_temp_dir.h"
#include "core/sources/book/page_entry.h"

namespace kv {

class BookReadingState;
class InnerReadingStates;
class ZipBook;

struct CurrentArchive {
  std::filesystem::path path;
  std::vector<PageEntry> pages;
  ArchiveKind kind = ArchiveKind::kZip;
  std::shared_ptr<const BookTempDir> temp_dir;  // the book's own files; null when it has none
};

// What a reader copies out of the current book for one page.
struct PageSource {
  std::filesystem::path book_path;
  ArchiveKind book_kind = ArchiveKind::kZip;
  PageEntry page;
  std::uint64_t generation = 0;  // the generation of the book the page was copied from
  // Keeps the book's files while the page is read, even once the book is replaced.
  std::shared_ptr<const BookTempDir> temp_dir;
  // What is kept open for that book; null for a folder.
  std::shared_ptr<BookReadingState> reading;
  // What is kept open for its inner Rar and 7z archives; null when it has none.
  std::shared_ptr<InnerReadingStates> inner;
};

// Takes work that frees a replaced book and runs it where nothing waits for
// it: unmapping the hundreds of megabytes of pages a book may keep takes tens
// of milliseconds, which an open's reply need not include.
using FreeLater = std::function<void(std::function<void()> free)>;

// The current book and its generation are process-wide and never destroyed, so
// pool threads may still read them while the process exits.

// The book generation: 0 at start, one step per installed book.
std::uint64_t current_book_generation();

// Replaces the current book and moves the generation on in one step under the
// book's lock, so any reader that copies from the new book also sees its
// generation. An archive book gets a new BookReadingState, whose kept-page
// file goes in the book's folder (one is made for it when the book has none),
// and one with inner Rar or 7z archives InnerReadingStates, sharing the
// state's memory budget and folder.
// The previous book (and with it its reading state and temporary folder, once
// no reader holds them) is dropped after the lock is released: by the work
// handed to `free_later` when one is given, otherwise before this returns.
// `listed` is a Zip book's directory as its open read it, handed to the
// reading state. Returns the new generation.
std::uint64_t install_current_book(CurrentArchive book,
                                   std::shared_ptr<const ZipBook> listed = nullptr,
                                   const FreeLater& free_later = {});

// The memory budget for the kept pages of books installed from now on
// (kKeptPagesMemoryBudget until changed); for tests and benchmarks.
void set_kept_pages_memory_budget(std::size_t bytes);

// A copy of page `index` of the current book, or "アーカイブが開かれていません" /
// "ページ番号が範囲外です".
Result<PageSource> copy_current_page(std::uint64_t index);

// The current book's path and kind, if one is open.
struct BookLocation {
  std::filesystem::path path;
  ArchiveKind kind = ArchiveKind::kZip;
};
std::optional<BookLocation> copy_current_book_location();

// A copy of the whole current book (every page entry), if one is open.
std::optional<CurrentArchive> copy_current_book();

}  // namespace kv
