#include "core/sources/open_book.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/json_writer.h"
#include "core/base/path_text.h"
#include "core/sources/archive_entry.h"
#include "core/sources/folders.h"
#include "core/sources/natural_order.h"
#include "core/sources/nested_temp_dir.h"
#include "core/sources/page_caches.h"
#include "core/sources/rar_reader.h"
#include "core/sources/sevenz_reader.h"
#include "core/sources/zip_reader.h"

namespace kv {

namespace {

// One open at a time: an open removes the nested-archive folder that another
// open may just have filled.
std::mutex& open_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The page the history saved for `anchor`. The history store is not part of
// this build yet, so every book starts at its first page.
std::uint64_t saved_page_of(const std::string& /*anchor*/) { return 0; }

// Moved bookmarks are relinked here once bookmarks are kept.
void relink_moved_bookmarks(const std::string& /*path*/) {}

// After a new book is installed: the thumbnail and resized-page caches are
// emptied and the thumbnail job starts here once imaging is built.
void after_install(std::uint64_t /*generation*/) {}

std::uint64_t clamp_to_pages(std::uint64_t page, std::size_t count) {
  return std::min<std::uint64_t>(page, count - 1);
}

void report_skipped_inner_archive(const std::string& outer, const std::string& reason) {
  const std::string line = "内部アーカイブをスキップ: " + outer + ": " + reason + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Temporary file names already taken by this open, so that two inner Rar
// archives whose names sanitize alike keep separate files.
class TempNames {
 public:
  std::string claim(const std::string& entry_name) {
    const std::string base = sanitize_entry_name(entry_name);
    std::string name = base;
    for (int n = 2; used_.count(name) != 0; ++n) {
      const std::size_t dot = base.rfind('.');
      const std::string suffix = "~" + std::to_string(n);
      name = dot == std::string::npos || dot == 0 ? base + suffix
                                                  : base.substr(0, dot) + suffix + base.substr(dot);
    }
    used_.insert(name);
    return name;
  }

 private:
  std::set<std::string> used_;
};

struct InnerListing {
  std::vector<std::string> names;
  std::optional<std::filesystem::path> extracted;
};

Result<InnerListing> list_inner_archive(const std::filesystem::path& book, ArchiveKind book_kind,
                                        const std::string& outer, ArchiveKind inner_kind,
                                        TempNames& temp_names) {
  if (book_kind == ArchiveKind::kZip && inner_kind == ArchiveKind::kZip) {
    // A large stored inner Zip is listed where it lies, never copied.
    if (auto range = find_stored_zip_entry(book, outer)) {
      auto names = list_zip_entries_in_range(book, *range);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
  }
  auto bytes = read_archive_entry(book, book_kind, outer);
  if (!bytes) return std::move(bytes).take_error();
  switch (inner_kind) {
    case ArchiveKind::kZip: {
      auto names = list_zip_entries_from_bytes(*bytes);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
    case ArchiveKind::kSevenZip: {
      auto names = list_7z_entries_from_bytes(*bytes);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::nullopt};
    }
    case ArchiveKind::kRar: {
      auto file = write_nested_temp_file(temp_names.claim(outer), *bytes);
      if (!file) return std::move(file).take_error();
      auto names = list_rar_entries(*file);
      if (!names) return std::move(names).take_error();
      return InnerListing{std::move(*names), std::move(*file)};
    }
    case ArchiveKind::kFolder:
      break;
  }
  return Err("対応していない内部アーカイブ形式です");
}

}  // namespace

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

Result<std::vector<PageEntry>> open_archive_pages(const std::filesystem::path& path,
                                                  ArchiveKind kind) {
  auto names = list_archive_entries(path, kind);
  if (!names) return std::move(names).take_error();
  std::vector<std::pair<std::string, PageEntry>> keyed;
  TempNames temp_names;
  for (std::string& name : *names) {
    if (is_image_name(name)) {
      keyed.push_back({name, PageEntry{name, std::nullopt}});
      continue;
    }
    if (!is_archive_name(name)) continue;
    auto inner_kind = detect_format(name);
    if (!inner_kind) {
      report_skipped_inner_archive(name, inner_kind.error());
      continue;
    }
    auto inner = list_inner_archive(path, kind, name, *inner_kind, temp_names);
    if (!inner) {
      report_skipped_inner_archive(name, inner.error());
      continue;
    }
    for (std::string& inner_name : inner->names) {
      if (!is_image_name(inner_name)) continue;
      std::string key = name;
      key += '/';
      key += inner_name;
      keyed.push_back({std::move(key), PageEntry{std::move(inner_name),
                                                 NestedPage{name, inner->extracted, *inner_kind}}});
    }
  }
  sort_page_keys(keyed);
  std::vector<PageEntry> pages;
  pages.reserve(keyed.size());
  for (auto& entry : keyed) pages.push_back(std::move(entry.second));
  return pages;
}

std::vector<PageEntry> names_to_page_entries(const std::vector<std::string>& paths) {
  std::vector<PageEntry> pages;
  pages.reserve(paths.size());
  for (const std::string& path : paths) pages.push_back(PageEntry{path, std::nullopt});
  return pages;
}

Result<OpenResult> open_archive_task(const std::string& path, bool reset) {
  std::lock_guard serial(open_mutex());
  auto kind = detect_format(path);
  if (!kind) return std::move(kind).take_error();
  clear_archive_caches();
  auto pages = open_archive_pages(path, *kind);
  if (!pages) return std::move(pages).take_error();
  if (pages->empty()) return Err("画像が見つかりませんでした");
  const std::size_t count = pages->size();
  const std::uint64_t initial = reset ? 0 : clamp_to_pages(saved_page_of(path), count);
  relink_moved_bookmarks(path);
  const std::uint64_t generation =
      install_current_book(CurrentArchive{path, std::move(*pages), *kind});
  after_install(generation);
  return OpenResult{count, initial, std::nullopt};
}

Result<OpenResult> open_folder_task(const std::string& path, bool recursive, bool reset) {
  std::lock_guard serial(open_mutex());
  std::error_code code;
  std::optional<std::string> selected;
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
    const auto match = std::find_if(images->begin(), images->end(), [&](const std::string& image) {
      return path_text(image) == *selected;
    });
    initial = match == images->end() ? 0 : static_cast<std::uint64_t>(match - images->begin());
  } else if (!reset) {
    initial = clamp_to_pages(saved_page_of(dir), images->size());
  }
  clear_archive_caches();
  const std::size_t count = images->size();
  const std::uint64_t generation = install_current_book(
      CurrentArchive{*folder, names_to_page_entries(*images), ArchiveKind::kFolder});
  after_install(generation);
  return OpenResult{count, initial, dir};
}

}  // namespace kv
