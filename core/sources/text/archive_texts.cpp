#include "core/sources/text/archive_texts.h"

#include "core/sources/archives/archive_entry.h"
#include "core/sources/book/current_book.h"
#include "core/sources/text/texts.h"

namespace kv {

Result<std::vector<std::string>> list_archive_texts_task() {
  const std::optional<BookLocation> book = copy_current_book_location();
  if (!book) return std::vector<std::string>{};
  if (book->kind == ArchiveKind::kFolder) return list_folder_texts(book->path);
  auto names = list_archive_entries(book->path, book->kind);
  if (!names) return std::move(names).take_error();
  return archive_text_names(std::move(*names));
}

Result<std::string> read_archive_text_task(const std::string& name) {
  const std::optional<BookLocation> book = copy_current_book_location();
  if (!book) return Err("アーカイブが開かれていません");
  if (book->kind == ArchiveKind::kFolder) return read_folder_text(book->path, name);
  auto bytes = read_archive_entry(book->path, book->kind, name);
  if (!bytes) return std::move(bytes).take_error();
  return decode_text_within_limit(*bytes);
}

}  // namespace kv
