// Opening a book: an archive (with one level of inner archives expanded) or a
// folder of images becomes the current book, pages in natural order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/sources/book/current_book.h"

namespace kv {

struct OpenResult {
  std::uint64_t count = 0;
  std::uint64_t initial_index = 0;
  std::optional<std::string> dir;  // folder opens only
};

// {"count":N,"initialIndex":I} for archives, with ,"dir":"..." for folders.
std::string open_result_json(const OpenResult& result);

// An archive book's pages and the fresh folder that holds its inner Rar
// archives (null when it has none); dropping the folder removes it. A Zip
// book also brings the directory it was listed from.
struct ArchivePages {
  std::vector<PageEntry> pages;
  std::shared_ptr<BookTempDir> temp_dir;
  std::shared_ptr<const ZipBook> zip;
};

// The pages of an archive book, sorted by natural order of their keys (an
// inner page's key is "<outer>/<name>"). Inner archives that cannot be read
// are skipped with a line on standard error. May be empty.
Result<ArchivePages> open_archive_pages(const std::filesystem::path& path, ArchiveKind kind);

std::vector<PageEntry> names_to_page_entries(const std::vector<std::string>& paths);

// The steps of an open that belong to the layers above the sources, called
// at their places in the open; an empty step is skipped (no saved page then
// means page 0). They run on the opening thread, inside the lock that keeps
// opens one at a time but outside every store and cache lock.
struct OpenSteps {
  // The page saved for the book's anchor.
  std::function<std::optional<std::uint64_t>(const std::string& anchor)> saved_page;
  // An archive listed with pages, before it is installed.
  std::function<void(const std::string& path)> before_archive_install;
  // A book was installed as `generation`.
  std::function<void(std::uint64_t generation)> after_install;
  // Where the book the open replaced is freed (install_current_book).
  FreeLater free_replaced;
};

// Opens an archive book; `reset` starts at page 0 instead of the saved page.
// The previous book's folder goes only once this book is installed; a failed
// open drops only its own.
Result<OpenResult> open_archive_task(const std::string& path, bool reset,
                                     const OpenSteps& steps = {});

// Opens a folder (or the folder of a file, at that file when it is a page).
Result<OpenResult> open_folder_task(const std::string& path, bool recursive, bool reset,
                                    const OpenSteps& steps = {});

}  // namespace kv
