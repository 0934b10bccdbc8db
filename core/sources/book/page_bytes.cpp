#include "core/sources/book/page_bytes.h"

#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/book_reading_state.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/inner_reading_states.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/book/page_reads_in_flight.h"
#include "core/sources/file_identity.h"

namespace kv {

namespace {

Result<SharedBytes> shared_result(Result<Bytes> bytes) {
  if (!bytes) return std::move(bytes).take_error();
  return share_bytes(std::move(*bytes));
}

// Entry `name` of the book itself, through what is kept open for it.
Result<SharedBytes> book_entry_bytes(const PageSource& source, const std::string& name) {
  if (source.reading) return source.reading->read(name);
  return shared_result(read_archive_entry(source.book_path, source.book_kind, name));
}

// The inner Zip/7z archive that holds a nested page, from the cache or the book.
Result<SharedBytes> inner_archive_bytes(const PageSource& source) {
  const std::string& outer = source.page.nested->outer;
  const auto file = file_identity(source.book_path);
  if (!file) return book_entry_bytes(source, outer);
  if (SharedBytes cached = nested_archive_cache().find(source.generation, outer, *file)) {
    return cached;
  }
  auto bytes = book_entry_bytes(source, outer);
  if (!bytes) return std::move(bytes).take_error();
  SharedBytes shared = std::move(*bytes);
  nested_archive_cache().insert(source.generation, outer, *file, shared, current_book_generation());
  return shared;
}

Result<SharedBytes> read_page(const PageSource& source) {
  const PageEntry& page = source.page;
  if (!page.nested) return book_entry_bytes(source, page.name);
  if (source.inner && InnerReadingStates::serves(*page.nested)) {
    return source.inner->read(*page.nested, page.name, [&source] {
      return book_entry_bytes(source, source.page.nested->outer);
    });
  }
  if (page.nested->extracted)
    return shared_result(read_rar_entry(*page.nested->extracted, page.name));
  const ArchiveKind inner_kind = page.nested->inner_kind;
  if (inner_kind != ArchiveKind::kZip && inner_kind != ArchiveKind::kSevenZip) {
    return Err("対応していない内部アーカイブ形式です");
  }
  if (inner_kind == ArchiveKind::kZip && source.reading) {
    if (auto range = source.reading->stored_inner_range(page.nested->outer)) {
      return shared_result(read_zip_entry_in_range(source.book_path, *range, page.name));
    }
  }
  auto inner = inner_archive_bytes(source);
  if (!inner) return std::move(inner).take_error();
  return shared_result(inner_kind == ArchiveKind::kZip
                           ? read_zip_entry_from_bytes(**inner, page.name)
                           : read_7z_entry_from_bytes(**inner, page.name));
}

// The file page bytes come from: the book file, or a folder book's page file.
// Taken before the read, so that bytes tagged with it are never served once
// the file changed, even when the change came during the read.
Result<FileIdentity> page_file_identity(const PageSource& source) {
  if (source.book_kind == ArchiveKind::kFolder) return file_identity(source.page.name);
  return file_identity(source.book_path);
}

}  // namespace

Result<SharedBytes> load_page_bytes(std::uint64_t index) {
  auto source = copy_current_page(index);
  if (!source) return std::move(source).take_error();
  const auto file = page_file_identity(*source);
  // A file that cannot be looked at is read as it is, which gives the reason.
  if (!file) return read_page(*source);
  const std::uint64_t generation = source->generation;
  if (SharedBytes cached = page_bytes_cache().find(generation, index, *file)) return cached;
  return page_reads_in_flight().share(generation, index, *file, [&]() -> Result<SharedBytes> {
    auto bytes = read_page(*source);
    if (!bytes) return std::move(bytes).take_error();
    SharedBytes shared = std::move(*bytes);
    page_bytes_cache().insert(generation, index, *file, shared, current_book_generation());
    return shared;
  });
}

Result<SharedBytes> read_page_bytes_uncached(std::uint64_t index) {
  auto source = copy_current_page(index);
  if (!source) return std::move(source).take_error();
  return read_page(*source);
}

}  // namespace kv
