#include "core/sources/archives/rar_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>

#include <cerrno>
#include <cwchar>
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
#include "core/sources/archives/rar_header_check.h"
#include "core/sources/archives/utf8_locale.h"
#include "core/sources/text/wide_text.h"

// The UnRAR header defines HANDLE, UINT, CALLBACK and friends as macros, so it
// stays inside this one file.
#define _UNIX  // NOLINT(bugprone-reserved-identifier): the header's own switch
#include <unrar/dll.hpp>

namespace kv {
namespace {

constexpr char kEntryNotFound[] = "エントリが見つかりません";

enum class Phase { kOpen, kRead, kProcess };

std::string rar_error_text(unsigned code, Phase phase) {
  switch (code) {
    case ERAR_SUCCESS:
      return "Success";
    case ERAR_END_ARCHIVE:
      return "Archive end";
    case ERAR_NO_MEMORY:
      return "Not enough memory";
    case ERAR_BAD_DATA:
      switch (phase) {
        case Phase::kOpen:
          return "Archive header damaged";
        case Phase::kRead:
          return "File header damaged";
        case Phase::kProcess:
          return "File CRC error";
      }
      break;
    case ERAR_BAD_ARCHIVE:
      return "Not a RAR archive";
    case ERAR_UNKNOWN_FORMAT:
      return phase == Phase::kOpen ? "Unknown encryption" : "Unknown archive format";
    case ERAR_EOPEN:
      return phase == Phase::kProcess ? "Could not open next volume" : "Could not open archive";
    case ERAR_ECREATE:
      return "Could not create file";
    case ERAR_ECLOSE:
      return "Could not close file";
    case ERAR_EREAD:
      return "Read error";
    case ERAR_EWRITE:
      return "Write error";
    case ERAR_SMALL_BUF:
      return "Archive comment was truncated to fit to buffer";
    case ERAR_MISSING_PASSWORD:
      return "Password for encrypted archive not specified";
    case ERAR_EREFERENCE:
      return "Cannot open file source for reference record";
    case ERAR_BAD_PASSWORD:
      return "Wrong password was specified";
    default:
      break;
  }
  return "Unknown error";
}

// What the callbacks of one call write to: the entry buffer while RAR_TEST
// runs, and the reason when the callback itself stopped the operation.
struct CallbackState {
  EntryBuffer* entry = nullptr;
  Status failure;
};

// Next volume present: carry on; missing (the library asks for it): refuse.
// No other request is ever answered, so no password is ever supplied.
int CALLBACK on_volume_message(UINT message, LPARAM /*user_data*/, LPARAM /*p1*/, LPARAM mode) {
  if (message == UCM_CHANGEVOLUMEW) {
    return mode == RAR_VOL_NOTIFY ? 0 : -1;
  }
  return 0;
}

// As on_volume_message, and gathers decoded data into the entry buffer. Only
// the bytes the library actually delivers are kept, up to kMaxEntryBytes.
int CALLBACK on_data_message(UINT message, LPARAM user_data, LPARAM address, LPARAM size) {
  if (message != UCM_PROCESSDATA) {
    return on_volume_message(message, user_data, address, size);
  }
  auto* state = reinterpret_cast<CallbackState*>(user_data);  // NOLINT: the library's cookie
  if (size <= 0) {
    return 0;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(address);  // NOLINT: library's block
  state->failure = state->entry->append({data, static_cast<std::size_t>(size)});
  return state->failure.ok() ? 0 : -1;
}

// An open UnRAR handle, closed on every path.
class RarArchive {
 public:
  static Result<RarArchive> open(const std::filesystem::path& path, unsigned mode,
                                 CallbackState* state) {
    if (auto checked = check_rar_headers(path); !checked.ok()) {
      return std::move(checked).take_error();
    }
    use_utf8_ctype_locale();
    RAROpenArchiveDataEx request{};
    // The library turns a wide path back into bytes through the locale, which
    // works for UTF-8 paths; other byte strings go in as they are, and the
    // library maps them losslessly itself.
    std::string narrow = path.native();
    std::wstring wide;
    if (is_valid_utf8(narrow)) {
      wide = utf8_to_wide(narrow);
      request.ArcNameW = wide.data();
    } else {
      request.ArcName = narrow.data();
    }
    request.OpenMode = mode;
    request.Callback = on_volume_message;
    request.UserData = reinterpret_cast<LPARAM>(state);  // NOLINT: the library's cookie
    HANDLE handle = RAROpenArchiveEx(&request);
    RarArchive archive(handle, (request.Flags & ROADF_SOLID) != 0);
    if (request.OpenResult != ERAR_SUCCESS) {
      return Err(rar_error_text(request.OpenResult, Phase::kOpen));
    }
    if (handle == nullptr) {
      return Err(rar_error_text(ERAR_UNKNOWN, Phase::kOpen));
    }
    return archive;
  }

  RarArchive(RarArchive&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), solid_(other.solid_) {}
  RarArchive& operator=(RarArchive&&) = delete;
  RarArchive(const RarArchive&) = delete;
  RarArchive& operator=(const RarArchive&) = delete;
  ~RarArchive() {
    if (handle_ != nullptr) {
      RARCloseArchive(handle_);
    }
  }

  // Every entry depends on the ones before it, so skipping one decodes it.
  bool solid() const { return solid_; }

  // ERAR_SUCCESS with a header, ERAR_END_ARCHIVE, or an error code.
  unsigned read_header(RARHeaderDataEx& header, CallbackState* state) {
    RARSetCallback(handle_, on_volume_message, reinterpret_cast<LPARAM>(state));  // NOLINT
    return static_cast<unsigned>(RARReadHeaderEx(handle_, &header));
  }

  unsigned skip(CallbackState* state) {
    RARSetCallback(handle_, on_volume_message, reinterpret_cast<LPARAM>(state));  // NOLINT
    return static_cast<unsigned>(RARProcessFileW(handle_, RAR_SKIP, nullptr, nullptr));
  }

  // Decodes the current entry into state->entry through on_data_message.
  unsigned decode(CallbackState* state) {
    RARSetCallback(handle_, on_data_message, reinterpret_cast<LPARAM>(state));  // NOLINT
    return static_cast<unsigned>(RARProcessFileW(handle_, RAR_TEST, nullptr, nullptr));
  }

 private:
  RarArchive(HANDLE handle, bool solid) : handle_(handle), solid_(solid) {}

  HANDLE handle_;
  bool solid_;
};

std::string header_name(const RARHeaderDataEx& header) {
  const std::size_t capacity = sizeof(header.FileNameW) / sizeof(header.FileNameW[0]);
  return wide_to_utf8(std::wstring_view(header.FileNameW, wcsnlen(header.FileNameW, capacity)));
}

bool is_directory(const RARHeaderDataEx& header) { return (header.Flags & RHDF_DIRECTORY) != 0; }
bool is_encrypted(const RARHeaderDataEx& header) { return (header.Flags & RHDF_ENCRYPTED) != 0; }

// The unpacked size the header records; absent when the archive was written
// without knowing it (the library reports that as its "not defined" value).
std::optional<std::uint64_t> declared_size(const RARHeaderDataEx& header) {
  constexpr std::uint64_t kUnknownSize = 0x7fffffff7fffffff;
  const std::uint64_t size = (std::uint64_t{header.UnpSizeHigh} << 32) | header.UnpSize;
  if (size == kUnknownSize) {
    return std::nullopt;
  }
  return size;
}

// Decodes the entry the archive stands at into a buffer.
Result<Bytes> decode_current(RarArchive& archive, const RARHeaderDataEx& header,
                             CallbackState& state) {
  auto entry = EntryBuffer::start(declared_size(header));
  if (!entry.ok()) {
    return std::move(entry).take_error();
  }
  state.entry = &entry.value();
  const unsigned decoded = archive.decode(&state);
  state.entry = nullptr;
  if (!state.failure.ok()) {
    return std::move(state.failure).take_error();
  }
  if (decoded != ERAR_SUCCESS) {
    return Err(rar_error_text(decoded, Phase::kProcess));
  }
  return std::move(entry.value()).take();
}

Result<std::vector<std::string>> list_entries(const std::filesystem::path& path,
                                              RefuseEncrypted refuse_encrypted) {
  CallbackState state;
  auto archive = RarArchive::open(path, RAR_OM_LIST, &state);
  if (!archive.ok()) {
    return Err("Rarを読めません: " + archive.error());
  }
  std::vector<std::string> names;
  // The header is large (wide names, reserved space); keep it off the stack.
  auto header = std::make_unique<RARHeaderDataEx>();
  for (;;) {
    *header = RARHeaderDataEx{};
    const unsigned read = archive->read_header(*header, &state);
    if (read == ERAR_END_ARCHIVE) {
      return names;
    }
    if (read != ERAR_SUCCESS) {
      return Err(rar_error_text(read, Phase::kRead));
    }
    const unsigned skipped = archive->skip(&state);
    if (skipped != ERAR_SUCCESS) {
      return Err(rar_error_text(skipped, Phase::kProcess));
    }
    if (is_directory(*header)) continue;
    std::string name = header_name(*header);
    if (refuse_encrypted != nullptr && is_encrypted(*header) && refuse_encrypted(name)) {
      return Err(rar_error_text(ERAR_MISSING_PASSWORD, Phase::kProcess));
    }
    names.push_back(std::move(name));
  }
}

Result<Bytes> read_entry(const std::filesystem::path& path, std::string_view name) {
  CallbackState state;
  auto archive = RarArchive::open(path, RAR_OM_EXTRACT, &state);
  if (!archive.ok()) {
    return std::move(archive).take_error();
  }
  auto header = std::make_unique<RARHeaderDataEx>();
  for (;;) {
    *header = RARHeaderDataEx{};
    const unsigned read = archive->read_header(*header, &state);
    if (read == ERAR_END_ARCHIVE) {
      return Err(kEntryNotFound);
    }
    if (read != ERAR_SUCCESS) {
      return Err(rar_error_text(read, Phase::kRead));
    }
    if (header_name(*header) == name) {
      return decode_current(*archive, *header, state);
    }
    const unsigned skipped = archive->skip(&state);
    if (skipped != ERAR_SUCCESS) {
      return Err(rar_error_text(skipped, Phase::kProcess));
    }
  }
}

Status copy_range(int from, int to, std::uint64_t start, std::uint64_t end) {
  auto offset = static_cast<off_t>(start);
  while (static_cast<std::uint64_t>(offset) < end) {
    const ssize_t sent = ::sendfile(
        to, from, &offset, static_cast<std::size_t>(end - static_cast<std::uint64_t>(offset)));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return Err(os_error_text(errno));
    if (sent == 0) return Err(rar_error_text(ERAR_EREAD, Phase::kProcess));
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> list_rar_entries(const std::filesystem::path& path,
                                                  RefuseEncrypted refuse_encrypted) {
  try {
    return list_entries(path, refuse_encrypted);
  } catch (const std::bad_alloc&) {
    return Err(rar_error_text(ERAR_NO_MEMORY, Phase::kRead));
  }
}

Result<Bytes> read_rar_entry(const std::filesystem::path& path, std::string_view name) {
  try {
    return read_entry(path, name);
  } catch (const std::bad_alloc&) {
    return Err(rar_error_text(ERAR_NO_MEMORY, Phase::kProcess));
  }
}

// The library reads its archive front to back, a header and then its data,
// and stops where the file ends. So the small archive is a file in memory
// that grows: each block read is appended where the library's last read
// stopped, read from the same open handle, and its memory given back (a hole
// punched) once decoded. Anything unexpected drops the handle; the next read
// starts a new one.
struct RarBlockReader::Feed {
  UniqueFd alone;
  std::optional<RarArchive> archive;
  std::unique_ptr<RARHeaderDataEx> header = std::make_unique<RARHeaderDataEx>();
  std::uint64_t end = 0;  // the file's size, where the library reads on from
};

RarBlockReader::RarBlockReader(std::filesystem::path path, const RarBlockIndex& index)
    : path_(std::move(path)), index_(index) {}

RarBlockReader::~RarBlockReader() = default;

Result<Bytes> RarBlockReader::read(std::string_view name) {
  try {
    auto bytes = read_through_feed(name);
    if (!bytes.ok()) feed_.reset();
    return bytes;
  } catch (const std::bad_alloc&) {
    feed_.reset();
    return Err(rar_error_text(ERAR_NO_MEMORY, Phase::kProcess));
  }
}

Result<Bytes> RarBlockReader::read_through_feed(std::string_view name) {
  const std::optional<RarBlockSpan> span = index_.find(name);
  if (!span) {
    return Err(kEntryNotFound);
  }
  if (!book_.valid()) {
    auto file = open_regular_file(path_);
    if (!file.ok()) {
      return std::move(file).take_error();
    }
    book_ = std::move(file->fd);
  }
  if (!feed_) {
    auto feed = std::make_unique<Feed>();
    feed->alone = UniqueFd(::memfd_create("rar-entry", MFD_CLOEXEC));
    if (!feed->alone.valid()) {
      return Err(os_error_text(errno));
    }
    if (auto copied = copy_range(book_.get(), feed->alone.get(), 0, index_.headers_end());
        !copied.ok()) {
      return std::move(copied).take_error();
    }
    feed->end = index_.headers_end();
    feed_ = std::move(feed);
  }
  Feed& feed = *feed_;
  const std::uint64_t block_start = feed.end;
  if (auto copied = copy_range(book_.get(), feed.alone.get(), span->start, span->end);
      !copied.ok()) {
    return std::move(copied).take_error();
  }
  feed.end += span->end - span->start;
  CallbackState state;
  if (!feed.archive) {
    auto opened = RarArchive::open("/proc/self/fd/" + std::to_string(feed.alone.get()),
                                   RAR_OM_EXTRACT, &state);
    if (!opened.ok()) {
      return std::move(opened).take_error();
    }
    feed.archive.emplace(std::move(opened.value()));
  }
  *feed.header = RARHeaderDataEx{};
  const unsigned read = feed.archive->read_header(*feed.header, &state);
  if (read != ERAR_SUCCESS) {
    return Err(rar_error_text(read, Phase::kRead));
  }
  if (header_name(*feed.header) != name) {
    return Err(kEntryNotFound);
  }
  auto bytes = decode_current(*feed.archive, *feed.header, state);
  if (bytes.ok()) {
    ::fallocate(feed.alone.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                static_cast<off_t>(block_start), static_cast<off_t>(feed.end - block_start));
  }
  return bytes;
}

Result<Bytes> read_rar_entry_alone(const std::filesystem::path& path, const RarBlockIndex& index,
                                   std::string_view name) {
  return RarBlockReader(path, index).read(name);
}

}  // namespace kv

namespace kv {
namespace {

class RarCursor final : public EntryCursor {
 public:
  explicit RarCursor(RarArchive archive)
      : archive_(std::move(archive)), header_(std::make_unique<RARHeaderDataEx>()) {}

  Result<std::optional<CursorEntry>> next() override {
    if (pending_) {
      pending_ = false;
      const unsigned skipped = archive_.skip(&state_);
      if (skipped != ERAR_SUCCESS) return Err(rar_error_text(skipped, Phase::kProcess));
    }
    *header_ = RARHeaderDataEx{};
    const unsigned read = archive_.read_header(*header_, &state_);
    if (read == ERAR_END_ARCHIVE) return std::optional<CursorEntry>();
    if (read != ERAR_SUCCESS) return Err(rar_error_text(read, Phase::kRead));
    pending_ = true;
    return std::optional<CursorEntry>(CursorEntry{header_name(*header_), true});
  }

  Result<Bytes> read() override {
    pending_ = false;
    state_ = CallbackState{};
    auto bytes = decode_current(archive_, *header_, state_);
    state_ = CallbackState{};
    return bytes;
  }

  bool passing_decodes() const override { return archive_.solid(); }
  bool may_be_solid() const override { return archive_.solid(); }

 private:
  RarArchive archive_;
  CallbackState state_;
  std::unique_ptr<RARHeaderDataEx> header_;  // large; kept off the stack
  bool pending_ = false;                     // a header was read and its data not yet passed
};

}  // namespace

Result<std::unique_ptr<EntryCursor>> open_rar_cursor(const std::filesystem::path& path) {
  try {
    auto archive = RarArchive::open(path, RAR_OM_EXTRACT, nullptr);
    if (!archive.ok()) return std::move(archive).take_error();
    return std::unique_ptr<EntryCursor>(std::make_unique<RarCursor>(std::move(archive.value())));
  } catch (const std::bad_alloc&) {
    return Err(rar_error_text(ERAR_NO_MEMORY, Phase::kOpen));
  }
}

}  // namespace kv
