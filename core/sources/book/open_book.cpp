/*
 * Makes a path the current book. For an archive, open_archive_pages lists its image entries and
 * expands each inner archive one level deep into pages keyed "<outer>/<inner name>", then sorts
 * them in natural order. For a folder, its images are sorted the same way. Both open tasks hold
 * one process-wide mutex from start to install, empty the page caches, and pick the first page:
 * page 0 on reset, the selected file, or the saved page clamped to the book. They install the
 * pages with install_current_book and report the count, the first page and, for folders, the
 * folder.
 */
#include "core/sources/book/open_book.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/base/json_writer.h"
#include "core/base/path_text.h"
#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/archives/zip_book.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/book_temp_dir.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/folders/folders.h"
#include "core/sources/natural_order.h"

namespace kv {

namespace {

// One open at a time, so the book installed last is the one opened last.
// Never destroyed: an open may still run on a pool thread at exit.
std::mutex& open_mutex() {
  // Allocated once and never freed, so no static destructor runs while a late open still holds it.
  static auto* mutex = new std::mutex();
  return *mutex;
}

// The saved page of `anchor`, at most the last page; 0 when none was saved.
std::uint64_t saved_page_within(const OpenSteps& steps, const std::string& anchor,
                                std::size_t count) {
  // Callers reach this only after refusing an empty book, so count is at least 1. For example, a
  // saved 12 with 10 pages gives 9, and nothing saved gives 0.
  const std::optional<std::uint64_t> saved =
      steps.saved_page ? steps.saved_page(anchor) : std::nullopt;
  return std::min<std::uint64_t>(saved.value_or(0), count - 1);
}

// One fwrite per line, straight to standard error.
void report_skipped_inner_archive(const std::string& outer, const std::string& reason) {
  const std::string line = "内部アーカイブをスキップ: " + outer + ": " + reason + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// extracted is set only for an inner Rar: the path of its copy in the book's temp folder.
struct InnerListing {
  std::vector<std::string> names;
  std::optional<std::filesystem::path> extracted;
};

// `temp_dir` is the book's folder, created here for its first inner Rar.
Result<InnerListing> list_inner_archive(const std::filesystem::path& book, ArchiveKind book_kind,
                                        const std::string& outer, ArchiveKind inner_kind,
                                        std::shared_ptr<BookTempDir>& temp_dir) {
  // When the stored entry is not found, this falls through to reading the whole entry below.
  if (book_kind == ArchiveKind::kZip && inner_kind == ArchiveKind::kZip) {
    // A large stored inner Zip is listed where it lies, never copied.
    if (auto range = find_stored_zip_entry(book, outer)) {
      auto names = list_zip_entries_in_range(book, *range);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
  }
  // Each other kind reads the whole inner archive into memory first.
  auto bytes = read_archive_entry(book, book_kind, outer);
  if (!bytes) return std::move(bytes).take_error();
  switch (inner_kind) {
    case ArchiveKind::kZip: {
      auto names = list_zip_entries_from_bytes(*bytes);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
    case ArchiveKind::kSevenZip: {
      // Zip names are not filtered here, but the caller keeps only page names either way.
      auto names = list_7z_entries_from_bytes(*bytes, is_page_name);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
    case ArchiveKind::kRar: {
      // One folder serves every inner Rar of the book. It is made on the first one and handed back
      // through the reference, so later Rars reuse it.
      if (!temp_dir) {
        auto created = BookTempDir::create();
        if (!created) return std::move(created).take_error();
        temp_dir = std::move(*created);
      }
      // The copied file's path goes into every NestedPage of this Rar, and read_page reads from it
      // later.
      auto file = temp_dir->write_file(sanitize_entry_name(outer), *bytes);
      if (!file) return std::move(file).take_error();
      auto names = list_rar_entries(*file, is_page_name);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::move(*file)};
    }
    // A folder cannot be an inner archive, so it ends in the error below.
    case ArchiveKind::kFolder:
      break;
  }
  return Err("対応していない内部アーカイブ形式です");
}

}  // namespace

// For example {"count":10,"initialIndex":3}, with "dir" added only when the result carries a
// folder.
std::string open_result_json(const OpenResult& result) {
  JsonWriter writer;
  writer.begin_object()
      .key("count")
      .uint(result.count)
      .key("initialIndex")
      .uint(result.initial_index);
  if (result.dir) writer.key("dir").string(*result.dir);
  writer.end_object();
  return writer.take();
}

Result<ArchivePages> open_archive_pages(const std::filesystem::path& path, ArchiveKind kind) {
  // Only a Zip book opens a ZipBook; it is listed from once and returned with the pages. Other
  // kinds leave it null.
  std::shared_ptr<const ZipBook> zip;
  if (kind == ArchiveKind::kZip) {
    auto opened = ZipBook::open(path);
    if (!opened) return std::move(opened).take_error();
    zip = std::move(*opened);
  }
  // A book whose pages cannot be read without a password is refused whole.
  auto names = zip ? zip->list() : list_archive_entries(path, kind, is_page_name);
  if (!names) return std::move(names).take_error();
  std::vector<std::pair<std::string, PageEntry>> keyed;
  std::shared_ptr<BookTempDir> temp_dir;
  // Metadata entries are dropped, images become plain pages, and archive names are expanded. Any
  // other entry is ignored.
  for (std::string& name : *names) {
    if (is_macos_metadata_name(name)) continue;
    if (is_image_name(name)) {
      keyed.push_back({name, PageEntry{name, std::nullopt}});
      continue;
    }
    if (!is_archive_name(name)) continue;
    auto inner_kind = detect_format(name);
    // An inner archive of unknown format is reported and skipped, and the rest of the book still
    // opens.
    if (!inner_kind) {
      report_skipped_inner_archive(name, inner_kind.error());
      continue;
    }
    auto inner = list_inner_archive(path, kind, name, *inner_kind, temp_dir);
    if (!inner) {
      report_skipped_inner_archive(name, inner.error());
      continue;
    }
    // Each kept inner page gets the key "<outer>/<name>", e.g. "b.zip/01.jpg", so after sorting it
    // lands among the entries named after its archive.
    for (std::string& inner_name : inner->names) {
      if (!is_page_name(inner_name)) continue;
      std::string key = name;
      key += '/';
      key += inner_name;
      // inner_name is moved only after the key has copied it.
      keyed.push_back({std::move(key), PageEntry{std::move(inner_name),
                                                 NestedPage{name, inner->extracted, *inner_kind}}});
    }
  }
  // Only the order is used; the keys are dropped once the entries are moved out.
  sort_page_keys(keyed);
  // The temp folder travels with the pages because nested Rar pages point at files inside it.
  ArchivePages pages{{}, std::move(temp_dir), std::move(zip)};
  pages.pages.reserve(keyed.size());
  for (auto& entry : keyed) pages.pages.push_back(std::move(entry.second));
  return pages;
}

std::vector<PageEntry> names_to_page_entries(const std::vector<std::string>& paths) {
  std::vector<PageEntry> pages;
  pages.reserve(paths.size());
  for (const std::string& path : paths) pages.push_back(PageEntry{path, std::nullopt});
  return pages;
}

Result<OpenResult> open_archive_task(const std::string& path, bool reset, const OpenSteps& steps) {
  // Held for the whole open, steps included, so opens on several threads install in the order they
  // ran.
  std::lock_guard serial(open_mutex());
  auto kind = detect_format(path);
  if (!kind) return std::move(kind).take_error();
  // The caches are emptied before listing, so even an open that fails after this point leaves them
  // empty.
  clear_archive_caches();
  auto pages = open_archive_pages(path, *kind);
  if (!pages) return std::move(pages).take_error();
  // On this error the listing's own temp folder is dropped, and the book already installed stays.
  if (pages->pages.empty()) return Err("画像が見つかりませんでした");
  const std::size_t count = pages->pages.size();
  const std::uint64_t initial = reset ? 0 : saved_page_within(steps, path, count);
  if (steps.before_archive_install) steps.before_archive_install(path);
  // The generation returned here is the one later cache entries and read-ahead are tagged with.
  const std::uint64_t generation = install_current_book(
      CurrentArchive{path, std::move(pages->pages), *kind, std::move(pages->temp_dir)},
      std::move(pages->zip), steps.free_replaced);
  if (steps.after_install) steps.after_install(generation);
  return OpenResult{count, initial, std::nullopt};
}

Result<OpenResult> open_folder_task(const std::string& path, bool recursive, bool reset,
                                    const OpenSteps& steps) {
  std::lock_guard serial(open_mutex());
  std::error_code code;
  std::optional<std::string> selected;
  // A path that is not a directory, or that cannot be checked, counts as a selected file to start
  // at.
  if (!std::filesystem::is_directory(path, code)) selected = path_text(path);
  auto folder = folder_of_path(path);
  if (!folder) return std::move(folder).take_error();
  const std::string dir = path_text(*folder);
  auto images = list_folder_images(*folder, recursive);
  if (!images) return std::move(images).take_error();
  if (images->empty()) return Err("画像が見つかりませんでした");
  sort_names_natural(*images);
  std::uint64_t initial = 0;
  if (!reset && selected) {
    // Images are compared by their path text. A selected file that is not among the images gives
    // page 0.
    const auto match = std::find_if(images->begin(), images->end(), [&](const std::string& image) {
      return path_text(image) == *selected;
    });
    initial = match == images->end() ? 0 : static_cast<std::uint64_t>(match - images->begin());
  } else if (!reset) {
    initial = saved_page_within(steps, dir, images->size());
  }
  // Here the caches are emptied only after listing has succeeded, unlike the archive open.
  clear_archive_caches();
  const std::size_t count = images->size();
  const std::uint64_t generation = install_current_book(
      CurrentArchive{*folder, names_to_page_entries(*images), ArchiveKind::kFolder, nullptr},
      nullptr, steps.free_replaced);
  if (steps.after_install) steps.after_install(generation);
  return OpenResult{count, initial, dir};
}

}  // namespace kv
