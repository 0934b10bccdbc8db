#include "core/sources/archives/entry_buffer.h"

#include <algorithm>
#include <new>

#include "core/base/prefault.h"
#include "core/sources/archives/entry_size_limit.h"

namespace kv {
namespace {

constexpr std::size_t kFirstStretch = std::size_t{1} << 20;
// A claim up to this is taken at its word from the start: most pages fit, and
// a false one holds no more than this.
constexpr std::size_t kClaimedFirstStretch = std::size_t{4} << 20;
// Below this the thread's round trip costs about what mapping in line does.
constexpr std::size_t kLeastMappedAhead = std::size_t{256} << 10;

}  // namespace

Result<EntryBuffer> EntryBuffer::start(std::optional<std::uint64_t> declared,
                                       DecodeBudget& budget) {
  if (declared && *declared > kMaxEntryBytes) return Err(kNotEnoughMemoryText);
  DecodeGrant grant = budget.reserve(static_cast<std::size_t>(declared.value_or(kMaxEntryBytes)));
  EntryBuffer buffer(declared, std::move(grant));
  buffer.map_first_stretch();
  return buffer;
}

void EntryBuffer::map_first_stretch() {
  if (!declared_ || *declared_ < kLeastMappedAhead) return;
  try {
    bytes_.reserve(next_capacity(0));
  } catch (const std::bad_alloc&) {
    return;  // the first append fails the same way, with the reader's text
  }
  mapped_end_ = bytes_.capacity();
  mapping_ = BackgroundPrefault(bytes_.data(), mapped_end_);
}

std::size_t EntryBuffer::next_capacity(std::size_t needed) const {
  if (bytes_.capacity() == 0) {
    const std::uint64_t first =
        declared_ ? std::min<std::uint64_t>(*declared_, kClaimedFirstStretch) : kFirstStretch;
    return std::max(needed, static_cast<std::size_t>(first));
  }
  if (declared_ && needed <= *declared_) return static_cast<std::size_t>(*declared_);
  // Output past the claim, or no claim: ordinary doubling.
  return std::min(std::max(needed, bytes_.capacity() * 2), kMaxEntryBytes);
}

Status EntryBuffer::append(std::span<const std::uint8_t> block) {
  const std::size_t used = bytes_.size();
  if (block.size() > kMaxEntryBytes - used) return Err(kNotEnoughMemoryText);
  const std::size_t needed = used + block.size();
  try {
    if (needed > bytes_.capacity()) {
      mapping_.stop();  // the old memory goes with the move
      mapped_end_ = 0;
      // Moved by hand so that the new memory is mapped before the copy fills it.
      Bytes grown;
      grown.reserve(next_capacity(needed));
      prefault_for_write(grown.data(), needed);
      grown.insert(grown.end(), bytes_.begin(), bytes_.end());
      bytes_.swap(grown);
    } else if (needed > mapped_end_) {
      prefault_for_write(bytes_.data() + used, block.size());
    }
    bytes_.insert(bytes_.end(), block.begin(), block.end());
  } catch (const std::bad_alloc&) {
    return Err(kNotEnoughMemoryText);
  }
  return {};
}

Bytes EntryBuffer::take() && {
  mapping_.stop();
  if (mapped_end_ > bytes_.size()) {
    try {
      bytes_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
      // Kept as it is: the bytes are whole either way.
    }
  }
  return std::move(bytes_);
}

}  // namespace kv
