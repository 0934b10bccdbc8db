#include "core/sources/archives/sevenz_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "core/base/file_descriptor.h"
#include "core/base/fs_error.h"
#include "core/base/utf8.h"
#include "core/sources/archives/entry_buffer.h"
#include "core/sources/archives/entry_cursor.h"
#include "core/sources/archives/entry_size_limit.h"
#include "core/sources/archives/sevenz_header_check.h"
#include "core/sources/archives/utf8_locale.h"
#include "core/sources/text/wide_text.h"

namespace kv {
namespace {

constexpr char kPrefix[] = "7zを読めません: ";
constexpr char kEntryNotFound[] = "エントリが見つかりません";
constexpr std::size_t kReadBlock = std::size_t{1} << 16;

struct ArchiveFree {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// libarchive leaves the text out for some failures.
std::string describe(archive* handle) {
  const char* text = archive_error_string(handle);
  return text != nullptr ? repair_utf8(text) : "Damaged or unsupported 7z archive";
}

std::string entry_name(archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
    return repair_utf8(utf8);
  }
  if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
    return wide_to_utf8(wide);
  }
  return {};
}

bool is_directory(archive_entry* entry) { return archive_entry_filetype(entry) == AE_IFDIR; }

// The archive file as the header check reads it; pread leaves the offset of
// the descriptor, which libarchive reads through, where it was.
class FileBytes final : public SevenZipBytes {
 public:
  FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// A file read through counting callbacks: bytes read, as opposed to bytes
// skipped by seeking, tell how much compressed data a read had to decode.
struct CountedFile {
  UniqueFd fd;
  std::uint64_t size = 0;  // when it was opened
  std::int64_t bytes_read = 0;
  Bytes buffer = Bytes(kReadBlock);
};

la_ssize_t counted_read(archive* handle, void* data, const void** block) {
  auto* file = static_cast<CountedFile*>(data);
  for (;;) {
    const ssize_t got = ::read(file->fd.get(), file->buffer.data(), file->buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      archive_set_error(handle, errno, "%s", os_error_text(errno).c_str());
      return -1;
    }
    file->bytes_read += got;
    *block = file->buffer.data();
    return got;
  }
}

la_int64_t counted_seek(archive* /*handle*/, void* data, la_int64_t offset, int whence) {
  const off_t at = ::lseek(static_cast<CountedFile*>(data)->fd.get(), offset, whence);
  return at < 0 ? ARCHIVE_FATAL : at;
}

la_int64_t counted_skip(archive* handle, void* data, la_int64_t request) {
  const off_t from = ::lseek(static_cast<CountedFile*>(data)->fd.get(), 0, SEEK_CUR);
  if (from < 0 || counted_seek(handle, data, request, SEEK_CUR) < 0) return 0;
  return request;
}

// A 7z archive opened with its headers read, positioned at one entry at a
// time. Moving to the next entry makes libarchive decode and discard whatever
// of the current entry was not read, so each entry's data starts where it
// should.
class SevenZipWalk {
 public:
  static Result<SevenZipWalk> over_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path);
    if (!file.ok()) {
      return std::move(file).take_error();
    }
    UniqueFd fd = std::move(file->fd);
    if (Status checked = check_7z_header(FileBytes(fd.get(), file->size)); !checked.ok()) {
      return std::move(checked).take_error();
    }
    auto handle = new_reader();
    if (!handle.ok()) {
      return std::move(handle).take_error();
    }
    if (archive_read_open_fd(handle->get(), fd.get(), kReadBlock) != ARCHIVE_OK) {
      return Err(describe(handle->get()));
    }
    return start(std::move(fd), std::move(handle.value()));
  }

  // `file` must outlive the walk.
  static Result<SevenZipWalk> over_counted_file(CountedFile& file) {
    if (Status checked = check_7z_header(FileBytes(file.fd.get(), file.size)); !checked.ok()) {
      return std::move(checked).take_error();
    }
    auto handle = new_reader();
    if (!handle.ok()) {
      return std::move(handle).take_error();
    }
    archive* reader = handle->get();
    archive_read_set_callback_data(reader, &file);
    archive_read_set_read_callback(reader, counted_read);
    archive_read_set_seek_callback(reader, counted_seek);
    archive_read_set_skip_callback(reader, counted_skip);
    if (archive_read_open1(reader) != ARCHIVE_OK) {
      return Err(describe(reader));
    }
    return start(UniqueFd(), std::move(handle.value()));
  }

  // `data` must outlive the walk.
  static Result<SevenZipWalk> over_memory(std::span<const std::uint8_t> data) {
    if (Status checked = check_7z_header_bytes(data); !checked.ok()) {
      return std::move(checked).take_error();
    }
    auto handle = new_reader();
    if (!handle.ok()) {
      return std::move(handle).take_error();
    }
    if (archive_read_open_memory(handle->get(), data.data(), data.size()) != ARCHIVE_OK) {
      return Err(describe(handle->get()));
    }
    return start(UniqueFd(), std::move(handle.value()));
  }

  // The current entry, or null past the last one.
  archive_entry* entry() const { return entry_; }

  Status advance() {
    const int status = archive_read_next_header(archive_.get(), &entry_);
    if (status == ARCHIVE_EOF) {
      entry_ = nullptr;
      return {};
    }
    // A warning (such as a name that did not convert) still yields an entry.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      entry_ = nullptr;
      return Err(describe(archive_.get()));
    }
    return {};
  }

  // Decodes the current entry's data and throws it away.
  Status discard_data() {
    Bytes scratch(kReadBlock);
    for (;;) {
      const la_ssize_t got = archive_read_data(archive_.get(), scratch.data(), scratch.size());
      if (got < 0) {
        return Err(describe(archive_.get()));
      }
      if (got == 0) {
        return {};
      }
    }
  }

  // Decodes the first block of the current entry's data, thrown away.
  Status read_first_block() {
    Bytes scratch(kReadBlock);
    if (archive_read_data(archive_.get(), scratch.data(), scratch.size()) < 0) {
      return Err(describe(archive_.get()));
    }
    return {};
  }

  // The current entry's data to its end; only what the decoder produces is
  // kept, never more than kMaxEntryBytes. Sets `decoder_failed` when the
  // failure is libarchive's rather than the size limit's. The data is taken
  // from libarchive's own buffer rather than copied out of it first; its 7z
  // reader hands an entry over in order, block after block.
  Result<Bytes> read_all(bool& decoder_failed) {
    decoder_failed = false;
    std::optional<std::uint64_t> declared;
    if (archive_entry_size_is_set(entry_) != 0 && archive_entry_size(entry_) >= 0) {
      declared = static_cast<std::uint64_t>(archive_entry_size(entry_));
    }
    auto out = EntryBuffer::start(declared);
    if (!out.ok()) {
      return std::move(out).take_error();
    }
    for (;;) {
      const void* data = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(archive_.get(), &data, &size, &offset);
      if (status == ARCHIVE_EOF) {
        return std::move(out.value()).take();
      }
      if (status != ARCHIVE_OK) {
        decoder_failed = true;
        return Err(describe(archive_.get()));
      }
      if (offset < 0 || static_cast<std::uint64_t>(offset) != out->size()) {
        decoder_failed = true;
        return Err("Encountered out-of-order sparse blocks");
      }
      Status kept = out->append({static_cast<const std::uint8_t*>(data), size});
      if (!kept.ok()) {
        return std::move(kept).take_error();
      }
    }
  }

 private:
  SevenZipWalk(UniqueFd fd, ArchivePtr handle) : fd_(std::move(fd)), archive_(std::move(handle)) {}

  static Result<ArchivePtr> new_reader() {
    use_utf8_ctype_locale();
    ArchivePtr handle(archive_read_new());
    if (!handle) {
      return Err(kNotEnoughMemoryText);
    }
    // The 7z format alone, with no outer stream filters: some of those hand
    // the data to an outside program (lrzip, grzip), and a 7z book is never
    // wrapped in another compression.
    archive_read_support_format_7zip(handle.get());
    return handle;
  }

  // The first header read is where libarchive parses the archive's headers,
  // so it belongs to opening.
  static Result<SevenZipWalk> start(UniqueFd fd, ArchivePtr handle) {
    SevenZipWalk walk(std::move(fd), std::move(handle));
    auto first = walk.advance();
    if (!first.ok()) {
      return std::move(first).take_error();
    }
    return walk;
  }

  UniqueFd fd_;  // declared before archive_: the reader is freed first
  ArchivePtr archive_;
  archive_entry* entry_ = nullptr;
};

Result<std::vector<std::string>> list_names(Result<SevenZipWalk> opened,
                                            RefuseEncrypted refuse_encrypted) {
  if (!opened.ok()) {
    return Err(kPrefix + opened.error());
  }
  SevenZipWalk& walk = opened.value();
  std::vector<std::string> names;
  while (walk.entry() != nullptr) {
    if (!is_directory(walk.entry())) {
      std::string name = entry_name(walk.entry());
      // The library refuses such data as soon as it is asked for, so the
      // attempt costs nothing and yields its own wording.
      if (refuse_encrypted != nullptr && archive_entry_is_data_encrypted(walk.entry()) != 0 &&
          refuse_encrypted(name)) {
        auto attempt = walk.discard_data();
        if (!attempt.ok()) {
          return Err(kPrefix + attempt.error());
        }
      }
      names.push_back(std::move(name));
    }
    auto next = walk.advance();
    if (!next.ok()) {
      return Err(kPrefix + next.error());
    }
  }
  return names;
}

enum class Passing { kSkip, kDecode };

// The first non-directory entry named `name`, read whole. Entries passed over
// are left to libarchive to skip, or read and thrown away here. Sets
// `failed_after_skip` when libarchive failed to decode the match after it
// skipped something.
Result<Bytes> find_and_read(SevenZipWalk& walk, std::string_view name, Passing passing,
                            bool& failed_after_skip) {
  bool skipped = false;
  while (walk.entry() != nullptr) {
    const bool directory = is_directory(walk.entry());
    if (!directory && entry_name(walk.entry()) == name) {
      bool decoder_failed = false;
      auto bytes = walk.read_all(decoder_failed);
      failed_after_skip = decoder_failed && skipped;
      return bytes;
    }
    if (!directory && passing == Passing::kDecode) {
      auto discarded = walk.discard_data();
      if (!discarded.ok()) {
        return std::move(discarded).take_error();
      }
    }
    skipped = skipped || (!directory && passing == Passing::kSkip);
    auto next = walk.advance();
    if (!next.ok()) {
      return std::move(next).take_error();
    }
  }
  return Err(kEntryNotFound);
}

// libarchive 3.6 loses its place when the bytes it skipped inside a solid
// block end on a 64 KiB boundary of its buffer, and then calls the next entry
// truncated. So a read that libarchive failed after a skip is made once more,
// decoding the entries before the match instead of skipping them; the size
// limit or a missing entry is final.
template <typename Open>
Result<Bytes> read_named_entry(const Open& open, std::string_view name, bool prefix_open_error) {
  auto attempt = [&](Passing passing, bool& failed_after_skip) -> Result<Bytes> {
    auto walk = open();
    if (!walk.ok()) {
      return Err((prefix_open_error ? kPrefix : "") + walk.error());
    }
    return find_and_read(walk.value(), name, passing, failed_after_skip);
  };
  bool failed_after_skip = false;
  auto bytes = attempt(Passing::kSkip, failed_after_skip);
  if (!failed_after_skip) {
    return bytes;
  }
  return attempt(Passing::kDecode, failed_after_skip);
}

}  // namespace

Result<std::vector<std::string>> list_7z_entries(const std::filesystem::path& path,
                                                 RefuseEncrypted refuse_encrypted) {
  try {
    return list_names(SevenZipWalk::over_file(path), refuse_encrypted);
  } catch (const std::bad_alloc&) {
    return Err(kPrefix + std::string(kNotEnoughMemoryText));
  }
}

Result<std::vector<std::string>> list_7z_entries_from_bytes(std::span<const std::uint8_t> data,
                                                            RefuseEncrypted refuse_encrypted) {
  try {
    return list_names(SevenZipWalk::over_memory(data), refuse_encrypted);
  } catch (const std::bad_alloc&) {
    return Err(kPrefix + std::string(kNotEnoughMemoryText));
  }
}

Result<Bytes> read_7z_entry(const std::filesystem::path& path, std::string_view name) {
  try {
    return read_named_entry([&] { return SevenZipWalk::over_file(path); }, name, false);
  } catch (const std::bad_alloc&) {
    return Err(kNotEnoughMemoryText);
  }
}

Result<Bytes> read_7z_entry_from_bytes(std::span<const std::uint8_t> data, std::string_view name) {
  try {
    return read_named_entry([&] { return SevenZipWalk::over_memory(data); }, name, true);
  } catch (const std::bad_alloc&) {
    return Err(kNotEnoughMemoryText);
  }
}

}  // namespace kv

namespace kv {
namespace {

// libarchive has no word on whether a 7z archive is solid, and it puts off
// passing over unread entries until the next read. Passing an entry that
// starts a block of its own is a seek; passing one inside a solid block
// decodes it. So a read after passing entries that had to read more of the
// file than the entry itself can take (its data, a little growth and the
// read-ahead) tells that the archive is solid.
constexpr std::int64_t kTellingPassBytes = std::int64_t{256} << 10;

bool read_more_than_its_entry(std::int64_t bytes_read, std::int64_t entry_bytes) {
  const std::int64_t most = entry_bytes + entry_bytes / 16 + 2 * std::int64_t{kReadBlock};
  return bytes_read > most;
}

// Entries passed before the probe's read: enough that their packed bytes
// outweigh any read-ahead, few enough that decoding them stays cheap.
constexpr std::int64_t kProbePassBytes = std::int64_t{1} << 20;
constexpr std::int64_t kMostProbePassBytes = std::int64_t{16} << 20;
// Packed streams start after the archive's signature header.
constexpr std::int64_t kSignatureHeaderBytes = 32;

bool passes_by_seeking(const std::filesystem::path& path) {
  CountedFile file;
  auto opened = open_regular_file(path);
  if (!opened.ok()) return false;
  file.fd = std::move(opened->fd);
  file.size = opened->size;
  auto walk = SevenZipWalk::over_counted_file(file);
  if (!walk.ok()) return false;
  std::int64_t passed = 0;
  while (walk->entry() != nullptr && (passed < kProbePassBytes || is_directory(walk->entry()))) {
    if (!is_directory(walk->entry())) {
      if (archive_entry_size_is_set(walk->entry()) == 0) return false;
      passed += archive_entry_size(walk->entry());
      if (passed > kMostProbePassBytes) return false;
    }
    if (!walk->advance().ok()) return false;
  }
  if (walk->entry() == nullptr) return false;
  // Every byte between the packed streams' start and where the read stopped
  // was read through, unless the passed entries were sought over.
  const std::int64_t read_before = file.bytes_read;
  if (!walk->read_first_block().ok()) return false;
  const off_t at = ::lseek(file.fd.get(), 0, SEEK_CUR);
  const std::int64_t read = file.bytes_read - read_before;
  return at - kSignatureHeaderBytes - read >= kTellingPassBytes;
}

class SevenZipCursor final : public EntryCursor {
 public:
  // `file` is the open book; the cursor reads through it.
  static Result<std::unique_ptr<EntryCursor>> open(RegularFile opened) {
    auto file = std::make_unique<CountedFile>();
    file->fd = std::move(opened.fd);
    file->size = opened.size;
    auto walk = SevenZipWalk::over_counted_file(*file);
    if (!walk.ok()) return std::move(walk).take_error();
    return std::unique_ptr<EntryCursor>(
        new SevenZipCursor(std::move(file), std::move(walk.value())));
  }

  Result<std::optional<CursorEntry>> next() override {
    if (positioned_) {
      if (!read_) passed_bytes_ += entry_bytes_;
      auto moved = walk_.advance();
      if (!moved.ok()) return std::move(moved).take_error();
    }
    positioned_ = true;
    read_ = false;
    archive_entry* entry = walk_.entry();
    if (entry == nullptr) return std::optional<CursorEntry>();
    entry_bytes_ = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : 0;
    return std::optional<CursorEntry>(CursorEntry{entry_name(entry), !is_directory(entry)});
  }

  Result<Bytes> read() override {
    read_ = true;
    const std::int64_t passed = std::exchange(passed_bytes_, 0);
    const std::int64_t before = file_->bytes_read;
    try {
      bool decoder_failed = false;
      auto bytes = walk_.read_all(decoder_failed);
      if (bytes.ok() && !solid_ && passed >= kTellingPassBytes) {
        solid_ = read_more_than_its_entry(file_->bytes_read - before, entry_bytes_);
      }
      return bytes;
    } catch (const std::bad_alloc&) {
      return Err(kNotEnoughMemoryText);
    }
  }

  bool passing_decodes() const override { return solid_; }
  bool may_be_solid() const override { return true; }

 private:
  SevenZipCursor(std::unique_ptr<CountedFile> file, SevenZipWalk walk)
      : file_(std::move(file)), walk_(std::move(walk)) {}

  std::unique_ptr<CountedFile> file_;  // declared before walk_: the reader is freed first
  SevenZipWalk walk_;
  bool positioned_ = false;  // next() has handed out the entry the walk stands on
  bool read_ = false;        // the current entry's data was read
  bool solid_ = false;
  std::int64_t entry_bytes_ = 0;
  std::int64_t passed_bytes_ = 0;  // entries passed unread since the last read
};

}  // namespace

bool sevenz_passes_by_seeking(const std::filesystem::path& path) {
  try {
    return passes_by_seeking(path);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

Result<std::unique_ptr<EntryCursor>> open_7z_cursor(const std::filesystem::path& path) {
  try {
    auto file = open_regular_file(path);
    if (!file.ok()) return std::move(file).take_error();
    return SevenZipCursor::open(std::move(*file));
  } catch (const std::bad_alloc&) {
    return Err(kNotEnoughMemoryText);
  }
}

}  // namespace kv
