// What the walks over Rar block headers share: the format's marks, the
// archive's bytes by offset (a file read a window at a time, or memory), and
// a reader of one header's little-endian fields and RAR5 variable-length
// integers. Internal to the Rar readers.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/file_descriptor.h"

namespace kv::rar_blocks {

inline constexpr std::string_view kRar4Mark("Rar!\x1a\x07\x00", 7);
inline constexpr std::string_view kRar5Mark("Rar!\x1a\x07\x01\x00", 8);
// A RAR5 header is at most 2 MiB, the library's own limit.
inline constexpr std::uint64_t kMaxRar5Header = std::uint64_t{2} << 20;
inline constexpr std::size_t kWindow = std::size_t{64} << 10;

// The archive's bytes by offset; a view stays valid until the next call.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Up to `size` bytes at `offset`, fewer at the end of the file; nullopt
  // when the file cannot be read.
  virtual std::optional<std::string_view> at(std::uint64_t offset, std::size_t size) = 0;
  virtual std::uint64_t size() const = 0;
};

class MemorySource final : public BlockSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::string_view> at(std::uint64_t offset, std::size_t size) override {
    if (offset >= bytes_.size()) return std::string_view();
    return bytes_.substr(static_cast<std::size_t>(offset), size);
  }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// Reads a window at a time: headers of small entries share one read.
class FileSource final : public BlockSource {
 public:
  FileSource(UniqueFd fd, std::uint64_t size, std::size_t window = kWindow)
      : fd_(std::move(fd)), size_(size), window_size_(window) {}
  std::optional<std::string_view> at(std::uint64_t offset, std::size_t size) override {
    if (offset >= size_) return std::string_view();
    const std::uint64_t wanted = std::min<std::uint64_t>(size, size_ - offset);
    if (offset < window_start_ || offset + wanted > window_start_ + window_.size()) {
      window_.resize(std::max<std::size_t>(window_size_, static_cast<std::size_t>(wanted)));
      std::size_t got = 0;
      while (got < window_.size()) {
        const ssize_t read = ::pread(fd_.get(), window_.data() + got, window_.size() - got,
                                     static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
      }
      window_.resize(got);
      window_start_ = offset;
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(offset - window_start_),
                                            static_cast<std::size_t>(wanted));
  }
  std::uint64_t size() const override { return size_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  std::size_t window_size_;
  std::string window_;
  std::uint64_t window_start_ = 0;
};

// Little-endian fields and RAR5 variable-length integers of one header;
// any read past its end sets `failed` and gives 0.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t fixed(std::size_t width) {
    if (bytes_.size() - pos_ < width) return fail();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value |= std::uint64_t{static_cast<std::uint8_t>(bytes_[pos_ + i])} << (8 * i);
    }
    pos_ += width;
    return value;
  }

  std::uint64_t vint() {
    std::uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (pos_ >= bytes_.size()) return fail();
      const auto byte = static_cast<std::uint8_t>(bytes_[pos_++]);
      value |= std::uint64_t{byte & 0x7fU} << shift;
      if ((byte & 0x80U) == 0) return value;
    }
    return fail();
  }

  std::string_view take(std::uint64_t size) {
    if (bytes_.size() - pos_ < size) {
      fail();
      return {};
    }
    const std::string_view out = bytes_.substr(pos_, static_cast<std::size_t>(size));
    pos_ += static_cast<std::size_t>(size);
    return out;
  }

  void skip(std::uint64_t size) { take(size); }
  std::size_t pos() const { return pos_; }
  bool failed() const { return failed_; }

 private:
  std::uint64_t fail() {
    failed_ = true;
    pos_ = bytes_.size();
    return 0;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Where the library looks for an archive's mark: at the start, or after a
// self-extracting module of up to this size.
inline constexpr std::uint64_t kMostBytesBeforeMark = std::uint64_t{2} << 20;

}  // namespace kv::rar_blocks
