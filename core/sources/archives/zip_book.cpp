/*
 * Opens a Zip file once and keeps its descriptor, file identity and parsed central directory, with
 * a name-to-index map so later reads skip the directory search. open works in a fixed order: the
 * source, then the identity from that same descriptor, then the archive over the book's own
 * source_, then the index. list and read only query what open built.
 */
#include "core/sources/archives/zip_book.h"

#include "core/sources/archives/zip/zip_errors.h"

namespace kv {

Result<std::shared_ptr<const ZipBook>> ZipBook::open(const std::filesystem::path& path) {
  auto source = zip::FileSource::open(path);
  if (!source) return Err(std::string(zip::kCannotOpenFile) + source.error());
  auto identity = file_identity_of_fd(source->fd());
  if (!identity) return Err(std::string(zip::kCannotOpenFile) + identity.error());
  std::shared_ptr<ZipBook> book(new ZipBook(std::move(*source), *identity));
  // The archive is opened over book->source_, the member, rather than the local, because it reads
  // through that source for the book's whole life.
  auto archive = zip::ZipArchive::open(book->source_);
  if (!archive) return Err(std::string(zip::kCannotReadZip) + archive.error());
  book->archive_.emplace(std::move(*archive));
  book->first_index_.reserve(book->archive_->entry_count());
  for (std::size_t i = 0; i < book->archive_->entry_count(); ++i) {
    // emplace keeps an existing key, so a repeated name maps to its first index. The keys are
    // views into names held by archive_.
    book->first_index_.emplace(book->archive_->entry(i).name, i);
  }
  return std::shared_ptr<const ZipBook>(std::move(book));
}

Result<std::vector<std::string>> ZipBook::list() const { return archive_->file_names(); }

Result<Bytes> ZipBook::read(std::string_view name) const {
  const auto it = first_index_.find(name);
  if (it == first_index_.end()) return Err(std::string(zip::kFileNotFound));
  auto opened = archive_->open_entry(it->second);
  if (!opened) return std::move(opened).take_error();
  return archive_->read(*opened);
}

}  // namespace kv
