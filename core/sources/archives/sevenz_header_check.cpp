#include "core/sources/archives/sevenz_header_check.h"

#include <libdeflate.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/little_endian.h"

namespace kv {
namespace {

constexpr std::string_view kDamaged = "Damaged 7-Zip archive";
constexpr std::string_view kTooLarge = "7-Zip archive header is too large";
constexpr std::string_view kUnsupported = "Unsupported 7-Zip header compression";

constexpr std::uint8_t kSignature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kStartHeaderSize = 32;
// libarchive refuses a count above this itself, before allocating.
constexpr std::uint64_t kLibraryMostEntries = 100'000'000;

// Property ids, as libarchive reads them.
enum : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnPackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnPackSize = 0x0C,
  kNumUnPackStream = 0x0D,
  kEncodedHeader = 0x17,
};

// What libarchive's tables take per item (its structures on a 64-bit system,
// with the flags kept beside them).
constexpr std::uint64_t kPackStreamTableBytes = 21;
constexpr std::uint64_t kFolderTableBytes = 104;
constexpr std::uint64_t kCoderTableBytes = 40;
constexpr std::uint64_t kUnpackStreamTableBytes = 13;
constexpr std::uint64_t kFileTableBytes = 96;

constexpr std::uint64_t kCopy = 0x00, kLzma = 0x030101, kLzma2 = 0x21;
constexpr std::uint64_t kAes = 0x06F10701;

// A codec id is stored most significant byte first.
std::uint64_t codec_id(std::span<const std::uint8_t> id) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : id) value = (value << 8) | byte;
  return value;
}

// How the walk ends: the header is fine as far as libarchive would read it
// (it refuses the rest itself), or a refusal.
struct Refusal {
  std::string_view reason;
};

// Reads a header's fields as libarchive does; running past the end sets
// `ended` and yields zeros, which the walk then stops at.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ended() const { return ended_; }
  std::uint64_t remaining() const { return bytes_.size() - pos_; }

  std::uint8_t byte() {
    if (pos_ >= bytes_.size()) {
      ended_ = true;
      return 0;
    }
    return bytes_[pos_++];
  }

  std::span<const std::uint8_t> take(std::uint64_t count) {
    if (count > remaining()) {
      ended_ = true;
      pos_ = bytes_.size();
      return {};
    }
    auto taken = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return taken;
  }

  // 7z's variable-length number: the first byte's leading ones count the
  // bytes that follow.
  std::uint64_t number() {
    const std::uint8_t first = byte();
    std::uint64_t value = 0;
    std::uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        value += static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
        break;
      }
      value |= static_cast<std::uint64_t>(byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

struct Coder {
  std::uint64_t codec = 0;
  std::span<const std::uint8_t> properties;
};

struct Folder {
  std::vector<Coder> coders;
  std::uint64_t unpack_size = 0;  // of its last output stream
};

// What a walk of a streams block learned, for an encoded header.
struct Streams {
  std::uint64_t pack_position = 0;
  std::optional<std::uint64_t> first_pack_size;
  std::vector<Folder> folders;  // kept only for the first few
  std::uint64_t unpack_streams = 0;
};

// Walks the header from `fields` on; `std::nullopt` once it is past where
// libarchive would stop. Counts are checked before libarchive allocates for
// them: each counted item takes at least a byte (or a bit) of what follows.
class HeaderWalk {
 public:
  explicit HeaderWalk(Fields& fields) : fields_(fields) {}

  // The outcome so far: a refusal, or whether the walk may go on.
  std::optional<Refusal> refusal;

  bool streams(Streams& out) {
    std::uint8_t id = fields_.byte();
    if (id == kPackInfo) {
      if (!pack_info(out)) return false;
      id = fields_.byte();
    }
    if (id == kUnPackInfo) {
      if (!unpack_info(out)) return false;
      id = fields_.byte();
    }
    if (id == kSubStreamsInfo) {
      if (!substreams(out)) return false;
      id = fields_.byte();
    }
    return !fields_.ended() && id == kEnd;
  }

  bool header() {
    std::uint8_t id = fields_.byte();
    if (id == kArchiveProperties) {
      // libarchive reads a property's size and nothing of its data.
      while (!fields_.ended() && fields_.byte() != kEnd) fields_.number();
      id = fields_.byte();
    }
    Streams main;
    if (id == kMainStreamsInfo) {
      if (!streams(main)) return false;
      id = fields_.byte();
    }
    if (fields_.ended() || id != kFilesInfo) return false;
    const std::uint64_t files = fields_.number();
    if (fields_.ended() || files > kLibraryMostEntries) return false;
    // A file beyond the streams has none: a bit of the empty-stream list.
    if (files > main.unpack_streams && files - main.unpack_streams > 8 * fields_.remaining()) {
      return refuse(kDamaged);
    }
    return count(files, kFileTableBytes);
  }

 private:
  bool refuse(std::string_view reason) {
    refusal = Refusal{reason};
    return false;
  }

  // Adds libarchive's tables for `items`; false past the budget.
  bool count(std::uint64_t items, std::uint64_t bytes_each) {
    table_bytes_ += items * bytes_each;
    if (table_bytes_ > kMost7zHeaderTableBytes) return refuse(kTooLarge);
    return true;
  }

  // At least one byte after this point for each of `items`.
  bool fits(std::uint64_t items) {
    if (fields_.ended()) return false;
    if (items > fields_.remaining()) return refuse(kDamaged);
    return true;
  }

  // A digest list of `items`; `which`, when given, gets whether each item has
  // a digest.
  bool digests(std::uint64_t items, std::vector<bool>* which = nullptr) {
    const bool all_defined = fields_.byte() != 0;
    std::uint64_t defined = 0;
    if (all_defined) {
      defined = items;
      if (which != nullptr) which->assign(items, true);
    } else {
      if (which != nullptr) which->assign(items, false);
      for (std::uint64_t i = 0; i < items && !fields_.ended(); i += 8) {
        const std::uint8_t bits = fields_.byte();
        const std::uint64_t in_byte = std::min<std::uint64_t>(8, items - i);
        for (std::uint64_t b = 0; b < in_byte; ++b) {
          const bool has = ((bits >> (7 - b)) & 1) != 0;
          defined += has ? 1 : 0;
          if (which != nullptr) (*which)[i + b] = has;
        }
      }
    }
    fields_.take(4 * defined);
    return !fields_.ended();
  }

  bool pack_info(Streams& out) {
    out.pack_position = fields_.number();
    const std::uint64_t packs = fields_.number();
    if (fields_.ended() || packs == 0 || packs > kLibraryMostEntries) return false;
    if (fields_.byte() != kSize) return false;
    if (!fits(packs) || !count(packs, kPackStreamTableBytes)) return false;
    for (std::uint64_t i = 0; i < packs && !fields_.ended(); ++i) {
      const std::uint64_t size = fields_.number();
      if (i == 0) out.first_pack_size = size;
    }
    const std::uint8_t id = fields_.byte();
    if (id == kEnd) return !fields_.ended();
    // libarchive 3.6 takes the digests after kSize, not kCRC.
    if (id != kSize || !digests(packs)) return false;
    return fields_.byte() == kEnd && !fields_.ended();
  }

  bool folder(Folder& out) {
    const std::uint64_t coders = fields_.number();
    if (fields_.ended() || coders > 4) return false;
    std::uint64_t in_total = 0, out_total = 0;
    for (std::uint64_t i = 0; i < coders; ++i) {
      const std::uint8_t flags = fields_.byte();
      if ((flags & 0x80) != 0) return false;
      Coder coder;
      coder.codec = codec_id(fields_.take(flags & 0x0F));
      std::uint64_t ins = 1, outs = 1;
      if ((flags & 0x10) != 0) {
        ins = fields_.number();
        outs = fields_.number();
        if (ins > kLibraryMostEntries || outs > kLibraryMostEntries) return false;
      }
      if ((flags & 0x20) != 0) coder.properties = fields_.take(fields_.number());
      if (fields_.ended()) return false;
      in_total += ins;
      out_total += outs;
      out.coders.push_back(coder);
    }
    if (!count(coders, kCoderTableBytes)) return false;
    if (out_total == 0 || in_total < out_total - 1) return false;
    const std::uint64_t bind_pairs = out_total - 1;
    if (bind_pairs > fields_.remaining()) return false;  // libarchive's own check
    for (std::uint64_t i = 0; i < bind_pairs && !fields_.ended(); ++i) {
      fields_.number();
      fields_.number();
    }
    const std::uint64_t packed = in_total - bind_pairs;
    if (packed != 1) {
      if (!fits(packed)) return false;
      for (std::uint64_t i = 0; i < packed && !fields_.ended(); ++i) fields_.number();
    }
    outputs_.push_back(out_total);
    return !fields_.ended();
  }

  bool unpack_info(Streams& out) {
    if (fields_.byte() != kFolder) return false;
    const std::uint64_t folders = fields_.number();
    if (fields_.ended() || folders > kLibraryMostEntries) return false;
    const std::uint8_t external = fields_.byte();
    if (external != 0) return false;  // libarchive reads no folders from elsewhere
    if (!fits(folders) || !count(folders, kFolderTableBytes)) return false;
    outputs_.clear();
    // Only the first folder matters beyond its counts (an encoded header).
    constexpr std::size_t kKeptFolders = 1;
    for (std::uint64_t i = 0; i < folders; ++i) {
      Folder walked;
      if (!folder(walked)) return false;
      if (out.folders.size() < kKeptFolders) out.folders.push_back(std::move(walked));
    }
    if (fields_.byte() != kCodersUnPackSize) return false;
    for (std::uint64_t i = 0; i < folders; ++i) {
      if (!fits(outputs_[i])) return false;
      for (std::uint64_t j = 0; j < outputs_[i]; ++j) {
        const std::uint64_t size = fields_.number();
        if (i < out.folders.size()) out.folders[i].unpack_size = size;
      }
    }
    folder_count_ = folders;
    folder_digests_.assign(folders, false);
    const std::uint8_t id = fields_.byte();
    if (id == kEnd) return !fields_.ended();
    if (id != kCrc || !digests(folders, &folder_digests_)) return false;
    return fields_.byte() == kEnd && !fields_.ended();
  }

  bool substreams(Streams& out) {
    std::vector<std::uint64_t> per_folder(folder_count_, 1);
    std::uint8_t type = fields_.byte();
    if (type == kNumUnPackStream) {
      for (std::uint64_t& streams : per_folder) {
        streams = fields_.number();
        if (fields_.ended() || streams > kLibraryMostEntries) return false;
      }
      type = fields_.byte();
    }
    if (fields_.ended()) return false;
    std::uint64_t total = 0, sizes = 0;
    for (const std::uint64_t streams : per_folder) {
      total += streams;
      if (streams > 1) sizes += streams - 1;
    }
    // Each stream but a folder's last has its size written out; without
    // sizes a folder holds one stream.
    if (sizes > 0 && (type != kSize || !fits(sizes))) return refuse(kDamaged);
    if (type == kSize) {
      for (std::uint64_t i = 0; i < sizes && !fields_.ended(); ++i) fields_.number();
      type = fields_.byte();
    }
    if (!count(total, kUnpackStreamTableBytes)) return false;
    out.unpack_streams = total;
    if (type == kCrc) {
      // A folder of one stream with a digest of its own lends it that one.
      std::uint64_t wanted = 0;
      for (std::size_t i = 0; i < per_folder.size(); ++i) {
        if (per_folder[i] != 1 || !folder_digests_[i]) wanted += per_folder[i];
      }
      if (!digests(wanted)) return false;
      type = fields_.byte();
    }
    return type == kEnd && !fields_.ended();
  }

  Fields& fields_;
  std::uint64_t table_bytes_ = 0;
  std::uint64_t folder_count_ = 0;
  std::vector<bool> folder_digests_;    // whether each folder has a digest
  std::vector<std::uint64_t> outputs_;  // output streams per folder
};

Status outcome(const HeaderWalk& walk) {
  if (walk.refusal) return Err(std::string(walk.refusal->reason));
  return {};
}

// What libarchive would unpack of an encoded header: its bytes up to where
// the packed data ends or breaks off, at most the declared size.
Result<Bytes> unpack_header(const SevenZipBytes& archive, std::uint64_t pack_offset,
                            std::uint64_t pack_size, const Folder& folder) {
  const bool encrypted = std::any_of(folder.coders.begin(), folder.coders.end(),
                                     [](const Coder& coder) { return coder.codec == kAes; });
  if (encrypted) return Bytes();
  if (folder.coders.size() != 1) return Err(std::string(kUnsupported));
  const Coder& coder = folder.coders.front();
  if (pack_offset > archive.size()) return Bytes();
  const std::uint64_t available = std::min(pack_size, archive.size() - pack_offset);
  if (available > kMost7zHeaderBytes) return Err(std::string(kTooLarge));
  Bytes packed(static_cast<std::size_t>(available));
  packed.resize(archive.read_at(pack_offset, packed));
  const std::uint64_t declared = folder.unpack_size;
  if (coder.codec == kCopy) {
    packed.resize(static_cast<std::size_t>(std::min<std::uint64_t>(packed.size(), declared)));
    return packed;
  }
  lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (coder.codec == kLzma) {
    filters[0].id = LZMA_FILTER_LZMA1EXT;
  } else if (coder.codec == kLzma2) {
    filters[0].id = LZMA_FILTER_LZMA2;
  } else {
    return Err(std::string(kUnsupported));
  }
  if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(),
                             coder.properties.size()) != LZMA_OK) {
    return Bytes();  // libarchive cannot start on it either
  }
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // No match reaches further back than the header is long.
  const std::uint64_t most = std::min<std::uint64_t>(declared, kMost7zHeaderBytes + 1);
  options->dict_size = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      most, LZMA_DICT_SIZE_MIN, std::max<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
  if (coder.codec == kLzma) {
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = static_cast<std::uint32_t>(declared);
    options->ext_size_high = static_cast<std::uint32_t>(declared >> 32);
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret started = lzma_raw_decoder(&stream, filters);
  std::free(options);
  if (started != LZMA_OK) return Bytes();
  Bytes out;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  for (;;) {
    if (out.size() == most) break;
    const std::size_t before = out.size();
    out.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(most, std::max<std::size_t>(before * 2, std::size_t{1} << 16))));
    stream.next_out = out.data() + before;
    stream.avail_out = out.size() - before;
    const lzma_ret ret = lzma_code(&stream, LZMA_RUN);
    out.resize(out.size() - stream.avail_out);
    if (ret != LZMA_OK || (out.size() == before && stream.avail_in == 0)) break;
  }
  lzma_end(&stream);
  if (out.size() > kMost7zHeaderBytes) return Err(std::string(kTooLarge));
  return out;
}

Status check_encoded(const SevenZipBytes& archive, Fields& fields) {
  HeaderWalk walk(fields);
  Streams streams;
  if (!walk.streams(streams)) return outcome(walk);
  if (streams.folders.empty() || !streams.first_pack_size) return {};
  auto unpacked = unpack_header(archive, kStartHeaderSize + streams.pack_position,
                                *streams.first_pack_size, streams.folders.front());
  if (!unpacked) return std::move(unpacked).take_error();
  Fields header(*unpacked);
  if (header.byte() != kHeader) return {};
  HeaderWalk header_walk(header);
  header_walk.header();
  return outcome(header_walk);
}

}  // namespace

Status check_7z_header(const SevenZipBytes& archive) {
  std::uint8_t start[kStartHeaderSize];
  if (archive.read_at(0, start) != kStartHeaderSize ||
      !std::equal(std::begin(kSignature), std::end(kSignature), start)) {
    return {};
  }
  const std::span<const std::uint8_t> start_header(start);
  if (libdeflate_crc32(0, start + 12, 20) != load_u32(start_header, 8)) return {};
  const std::uint64_t offset = load_u64(start_header, 12);
  const std::uint64_t size = load_u64(start_header, 20);
  if (size == 0 || offset > archive.size() - kStartHeaderSize) return {};
  const std::uint64_t at = kStartHeaderSize + offset;
  const std::uint64_t available = std::min(size, archive.size() - at);
  if (available > kMost7zHeaderBytes) return Err(std::string(kTooLarge));
  Bytes bytes(static_cast<std::size_t>(available));
  bytes.resize(archive.read_at(at, bytes));
  Fields fields(bytes);
  switch (fields.byte()) {
    case kHeader: {
      HeaderWalk walk(fields);
      walk.header();
      return outcome(walk);
    }
    case kEncodedHeader:
      return check_encoded(archive, fields);
    default:
      return {};
  }
}

Status check_7z_header_bytes(std::span<const std::uint8_t> archive) {
  class Memory final : public SevenZipBytes {
   public:
    explicit Memory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
      if (offset >= bytes_.size()) return 0;
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
      return count;
    }

   private:
    std::span<const std::uint8_t> bytes_;
  };
  return check_7z_header(Memory(archive));
}

}  // namespace kv
