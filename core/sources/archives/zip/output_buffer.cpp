#include "core/sources/archives/zip/output_buffer.h"

#include <algorithm>
#include <new>

#include "core/base/prefault.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// Most pages barely compress; text and line art rarely beat this ratio, and
// anything better simply grows the buffer a few times.
constexpr std::uint64_t kFirstGuessRatio = 4;
constexpr std::uint64_t kFirstGuessSlack = std::uint64_t{64} << 10;

}  // namespace

Error larger_than_declared() {
  return invalid_archive("entry data is larger than its declared size");
}

Error smaller_than_declared() {
  return invalid_archive("entry data is smaller than its declared size");
}

OutputBuffer::OutputBuffer(std::uint64_t declared, std::size_t compressed_size, DecodeGrant& grant)
    : declared_(declared),
      first_size_(static_cast<std::size_t>(std::min<std::uint64_t>(
          declared,
          static_cast<std::uint64_t>(compressed_size) * kFirstGuessRatio + kFirstGuessSlack))),
      grant_(&grant) {}

Status OutputBuffer::start() { return resize(first_size_); }

Status OutputBuffer::make_room(std::size_t used, std::size_t more) {
  if (more > declared_ || used > declared_ - more) {
    return larger_than_declared();
  }
  const std::size_t needed = used + more;
  if (needed <= bytes_.size()) {
    return {};
  }
  const std::uint64_t doubled = static_cast<std::uint64_t>(bytes_.size()) * 2;
  return resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(declared_, std::max<std::uint64_t>(needed, doubled))));
}

Status OutputBuffer::resize(std::size_t size) {
  try {
    if (size > bytes_.capacity()) {
      // While the bytes move, the old buffer and the new one are both held.
      grant_->grow_to(bytes_.capacity() + size);
      {
        // Moved by hand so that the new memory is mapped before it is filled.
        Bytes grown;
        grown.reserve(size);
        prefault_for_write(grown.data(), size);
        grown.assign(bytes_.begin(), bytes_.end());
        bytes_.swap(grown);
      }
      grant_->shrink_to(size);
    }
    bytes_.resize(size);
  } catch (const std::bad_alloc&) {
    return unsupported_archive("not enough memory to hold the entry");
  }
  return {};
}

Result<Bytes> OutputBuffer::finish(std::size_t used) && {
  if (used != declared_) {
    return used < declared_ ? smaller_than_declared() : larger_than_declared();
  }
  bytes_.resize(used);
  return std::move(bytes_);
}

}  // namespace kv::zip
