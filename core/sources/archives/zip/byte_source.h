// Random access to the bytes of a Zip archive: a file read with pread, or a
// byte range already in memory. Reads never go past the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/base/bytes.h"
#include "core/base/file_descriptor.h"
#include "core/base/result.h"

namespace kv::zip {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;

  // Fills `out` from `offset`; fails with "i/o error: ..." when the range
  // cannot be read whole.
  virtual Status read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // The `length` bytes at `offset`: a view into memory when the source is
  // memory, else read into `scratch`. Valid while both live.
  virtual Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t length,
                                                     Bytes& scratch) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint64_t size() const override { return data_.size(); }
  Status read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t length,
                                             Bytes& scratch) const override;

 private:
  std::span<const std::uint8_t> data_;
};

// Owns an open file descriptor; closed by the destructor.
class FileSource final : public ByteSource {
 public:
  // Opens `path` for reading. The error is the bare system text, e.g.
  // "No such file or directory (os error 2)"; a folder is refused the same way,
  // and anything else that is not a regular file as open_regular_file does.
  static Result<FileSource> open(const std::filesystem::path& path);

  FileSource(FileSource&& other) noexcept = default;
  FileSource& operator=(FileSource&&) = delete;
  FileSource(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  Status read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t length,
                                             Bytes& scratch) const override;

  int fd() const { return fd_.get(); }

 private:
  FileSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

  UniqueFd fd_;
  std::uint64_t size_;
};

// The bytes [offset, offset + size) of another source, which must outlive it.
class RangeSource final : public ByteSource {
 public:
  RangeSource(const ByteSource& whole, std::uint64_t offset, std::uint64_t size)
      : whole_(&whole), offset_(offset), size_(size) {}

  std::uint64_t size() const override { return size_; }
  Status read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  Result<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t length,
                                             Bytes& scratch) const override;

 private:
  const ByteSource* whole_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

}  // namespace kv::zip
