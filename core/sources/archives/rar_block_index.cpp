#include "core/sources/archives/rar_block_index.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "core/base/file_descriptor.h"
#include "core/base/utf8.h"
#include "core/sources/archives/rar_block_source.h"

namespace kv {
namespace {

using rar_blocks::BlockSource;
using rar_blocks::FieldReader;
using rar_blocks::FileSource;
using rar_blocks::kMaxRar5Header;
using rar_blocks::kRar4Mark;
using rar_blocks::kRar5Mark;
using rar_blocks::MemorySource;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Walks the block chain of one archive into an index.
class RarBlockWalk {
 public:
  explicit RarBlockWalk(BlockSource& source) : source_(source) {}

  std::optional<RarBlockIndex> run() {
    const auto mark = source_.at(0, kRar5Mark.size());
    if (!mark) return std::nullopt;
    if (*mark == kRar5Mark) return walk5();
    if (mark->substr(0, kRar4Mark.size()) == kRar4Mark) return walk4();
    return std::nullopt;
  }

 private:
  // The block at `start` ends at `end`; nullopt past the file.
  bool within_file(std::uint64_t start, std::uint64_t length) const {
    return length <= source_.size() && start <= source_.size() - length;
  }

  void add_file(std::uint64_t start, std::uint64_t end, std::optional<std::string> name) {
    if (files_ == 0) index_.headers_end_ = start;
    const std::size_t rank = files_++;
    if (name && !name->empty() && is_valid_utf8(*name) && name->find('\0') == std::string::npos) {
      index_.spans_.emplace(std::move(*name), RarBlockSpan{start, end, rank});
    }
  }

  std::optional<RarBlockIndex> walk5() {
    std::uint64_t pos = kRar5Mark.size();
    while (pos < source_.size()) {
      const auto lead = source_.at(pos, 4 + 3);
      if (!lead) return std::nullopt;
      FieldReader size_field(lead->substr(std::min<std::size_t>(4, lead->size())));
      const std::uint64_t header_size = size_field.vint();
      if (size_field.failed() || header_size == 0 || header_size > kMaxRar5Header) break;
      const std::uint64_t header_start = pos + 4 + size_field.pos();
      const auto header = source_.at(header_start, static_cast<std::size_t>(header_size));
      if (!header) return std::nullopt;
      if (header->size() != header_size) break;
      FieldReader fields(*header);
      const std::uint64_t type = fields.vint();
      const std::uint64_t flags = fields.vint();
      const std::uint64_t extra_size = (flags & 0x1U) != 0 ? fields.vint() : 0;
      const std::uint64_t data_size = (flags & 0x2U) != 0 ? fields.vint() : 0;
      if (fields.failed() || extra_size > header_size) break;
      const std::uint64_t block_length = header_start - pos + header_size;
      if (data_size > source_.size() || !within_file(pos, block_length + data_size)) break;
      const std::uint64_t end = pos + block_length + data_size;
      constexpr std::uint64_t kMain = 1, kFile = 2, kEncryption = 4, kEnd = 5;
      if (type == kMain) {
        constexpr std::uint64_t kVolume = 0x1, kSolid = 0x4;
        const std::uint64_t archive_flags = fields.vint();
        if (fields.failed() || (archive_flags & (kVolume | kSolid)) != 0) return std::nullopt;
      } else if (type == kEncryption) {
        return std::nullopt;
      } else if (type == kEnd) {
        break;
      } else if (type == kFile) {
        add_file(pos, end, file5_name(*header, fields, flags, extra_size));
      }
      pos = end;
    }
    return std::move(index_);
  }

  // The name of a RAR5 file header that stands alone; nullopt otherwise.
  static std::optional<std::string> file5_name(std::string_view header, FieldReader& fields,
                                               std::uint64_t flags, std::uint64_t extra_size) {
    constexpr std::uint64_t kSplitBefore = 0x8, kSplitAfter = 0x10;
    if ((flags & (kSplitBefore | kSplitAfter)) != 0) return std::nullopt;
    constexpr std::uint64_t kDirectory = 0x1, kTime = 0x2, kCrc = 0x4;
    const std::uint64_t file_flags = fields.vint();
    fields.vint();  // unpacked size
    fields.vint();  // attributes
    if ((file_flags & kTime) != 0) fields.skip(4);
    if ((file_flags & kCrc) != 0) fields.skip(4);
    const std::uint64_t compression = fields.vint();
    fields.vint();  // host system
    const std::uint64_t name_size = fields.vint();
    const std::string_view name = fields.take(name_size);
    constexpr std::uint64_t kSolidEntry = 0x40;
    if (fields.failed() || (file_flags & kDirectory) != 0 || (compression & kSolidEntry) != 0) {
      return std::nullopt;
    }
    // The extra area ends the header; an encryption record keeps the entry out.
    FieldReader extra(header.substr(header.size() - static_cast<std::size_t>(extra_size)));
    while (!extra.failed() && extra.pos() < extra_size) {
      const std::uint64_t record_size = extra.vint();
      const std::size_t record_start = extra.pos();
      const std::uint64_t record_type = extra.vint();
      constexpr std::uint64_t kEncryptionRecord = 0x1;
      if (extra.failed() || record_type == kEncryptionRecord) return std::nullopt;
      if (record_size < extra.pos() - record_start) return std::nullopt;
      extra.skip(record_size - (extra.pos() - record_start));
    }
    if (extra.failed()) return std::nullopt;
    return std::string(name);
  }

  std::optional<RarBlockIndex> walk4() {
    std::uint64_t pos = kRar4Mark.size();
    constexpr std::uint64_t kMain = 0x73, kFile = 0x74, kService = 0x7a, kEnd = 0x7b;
    while (pos < source_.size()) {
      const auto lead = source_.at(pos, 7);
      if (!lead) return std::nullopt;
      FieldReader head(*lead);
      head.fixed(2);  // header CRC, checked by the library
      const std::uint64_t type = head.fixed(1);
      const std::uint64_t flags = head.fixed(2);
      const std::uint64_t header_size = head.fixed(2);
      if (head.failed() || header_size < 7) break;
      const auto header = source_.at(pos, static_cast<std::size_t>(header_size));
      if (!header) return std::nullopt;
      if (header->size() != header_size) break;
      FieldReader fields(header->substr(7));
      std::uint64_t data_size = 0;
      constexpr std::uint64_t kLongBlock = 0x8000, kLarge = 0x100;
      if (type == kFile || type == kService) {
        data_size = fields.fixed(4);
        if ((flags & kLarge) != 0) {
          FieldReader high(header->substr(std::min<std::size_t>(32, header->size())));
          data_size |= high.fixed(4) << 32;
          if (high.failed()) break;
        }
      } else if ((flags & kLongBlock) != 0) {
        data_size = fields.fixed(4);
      }
      if (fields.failed() || data_size > source_.size() ||
          !within_file(pos, header_size + data_size)) {
        break;
      }
      const std::uint64_t end = pos + header_size + data_size;
      if (type == kMain) {
        constexpr std::uint64_t kVolume = 0x1, kSolid = 0x8, kEncryptedHeaders = 0x80;
        if ((flags & (kVolume | kSolid | kEncryptedHeaders)) != 0) return std::nullopt;
      } else if (type == kEnd) {
        break;
      } else if (type == kFile) {
        add_file(pos, end, file4_name(*header, flags));
      }
      pos = end;
    }
    return std::move(index_);
  }

  // The name of a RAR 1.5-4 file header that stands alone; nullopt
  // otherwise, and for names this pass cannot decode as the library does
  // (local code pages, the packed Unicode form).
  static std::optional<std::string> file4_name(std::string_view header, std::uint64_t flags) {
    constexpr std::uint64_t kSplit = 0x3, kEncrypted = 0x4, kSolidEntry = 0x10;
    constexpr std::uint64_t kDirectoryMask = 0xe0, kLarge = 0x100, kUnicode = 0x200;
    if ((flags & (kSplit | kEncrypted | kSolidEntry)) != 0) return std::nullopt;
    if ((flags & kDirectoryMask) == kDirectoryMask) return std::nullopt;
    FieldReader fields(header.substr(std::min<std::size_t>(15, header.size())));
    const std::uint64_t host = fields.fixed(1);
    FieldReader sizes(header.substr(std::min<std::size_t>(26, header.size())));
    const std::uint64_t name_size = sizes.fixed(2);
    sizes.skip(4);  // attributes
    if ((flags & kLarge) != 0) sizes.skip(8);
    std::string name(sizes.take(name_size));
    if (fields.failed() || sizes.failed()) return std::nullopt;
    if ((flags & kUnicode) != 0 ? name.find('\0') != std::string::npos : !is_ascii(name)) {
      return std::nullopt;
    }
    constexpr std::uint64_t kMsDos = 0, kWindows = 2;
    if (host == kMsDos || host == kWindows) std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  }

  BlockSource& source_;
  RarBlockIndex index_;
  std::size_t files_ = 0;
};

std::optional<RarBlockIndex> RarBlockIndex::build(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  try {
    FileSource source(std::move(file->fd), file->size);
    return RarBlockWalk(source).run();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RarBlockIndex> RarBlockIndex::parse(std::string_view archive) {
  try {
    MemorySource source(archive);
    return RarBlockWalk(source).run();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RarBlockSpan> RarBlockIndex::find(std::string_view name) const {
  const auto it = spans_.find(name);
  if (it == spans_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kv
