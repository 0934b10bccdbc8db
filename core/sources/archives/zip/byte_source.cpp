/*
 * Three ByteSource kinds share one rule: each checks a request against its own size with
 * range_fits before touching any byte, and reports a short range as the same "unexpected end of
 * file" error. MemorySource answers views straight from its span. FileSource reads with pread into
 * the caller's scratch buffer. RangeSource shifts each request by its offset into another source,
 * which then checks it again against its own size.
 */
#include "core/sources/archives/zip/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/base/fs_error.h"
#include "core/base/prefault.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// Written as length <= size - offset so that no sum can wrap. With size 100, offset 90 and length
// 20, the check 20 > 10 fails. An offset past the size fails before the subtraction runs.
bool range_fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

Error past_end() { return io_error("unexpected end of file"); }

}  // namespace

Status MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (!range_fits(offset, out.size(), data_.size())) {
    return past_end();
  }
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return {};
}

Result<std::span<const std::uint8_t>> MemorySource::view(std::uint64_t offset, std::uint64_t length,
                                                         Bytes& /*scratch*/) const {
  if (!range_fits(offset, length, data_.size())) {
    return past_end();
  }
  return data_.subspan(offset, length);
}

Result<FileSource> FileSource::open(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::move(file).take_error();
  return FileSource(std::move(file->fd), file->size);
}

Status FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (!range_fits(offset, out.size(), size_)) {
    return past_end();
  }
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so the loop resumes at offset + done until out is
  // full; an interrupted call is retried.
  while (done < out.size()) {
    const ssize_t got =
        ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return io_error(os_error_text(errno));
    }
    // Zero bytes inside a range already checked against size_ means the file is shorter now than
    // when it was opened.
    if (got == 0) {
      return past_end();
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

Result<std::span<const std::uint8_t>> FileSource::view(std::uint64_t offset, std::uint64_t length,
                                                       Bytes& scratch) const {
  // The range check comes first so that a damaged header never sizes a buffer
  // beyond the file.
  if (!range_fits(offset, length, size_)) {
    return past_end();
  }
  try {
    // Storage is replaced only when it is too small, so a reused buffer keeps its earlier
    // allocation. Clearing first leaves reserve no old bytes to copy.
    if (scratch.capacity() < length) {
      scratch.clear();
      scratch.reserve(length);
      prefault_for_write(scratch.data(), length);
    }
    scratch.resize(length);
  } catch (const std::bad_alloc&) {
    return unsupported_archive("not enough memory to read the entry");
  }
  Status read = read_at(offset, scratch);
  if (!read.ok()) {
    return std::move(read).take_error();
  }
  // The span points into scratch and stays valid until scratch is resized or destroyed.
  return std::span<const std::uint8_t>(scratch);
}

Status RangeSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (!range_fits(offset, out.size(), size_)) {
    return past_end();
  }
  return whole_->read_at(offset_ + offset, out);
}

Result<std::span<const std::uint8_t>> RangeSource::view(std::uint64_t offset, std::uint64_t length,
                                                        Bytes& scratch) const {
  if (!range_fits(offset, length, size_)) {
    return past_end();
  }
  return whole_->view(offset_ + offset, length, scratch);
}

}  // namespace kv::zip
