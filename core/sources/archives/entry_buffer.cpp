#include "core/sources/archives/entry_buffer.h"

#include <algorithm>
#include <new>

#include "core/base/prefault.h"
#include "core/sources/archives/entry_size_limit.h"

namespace kv {
namespace {

constexpr std::size_t kFirstStretch = std::size_t{1} << 20;

}  // namespace

Result<EntryBuffer> EntryBuffer::start(std::optional<std::uint64_t> declared,
                                       DecodeBudget& budget) {
  if (declared && *declared > kMaxEntryBytes) return Err(kNotEnoughMemoryText);
  DecodeGrant grant = budget.reserve(static_cast<std::size_t>(declared.value_or(kMaxEntryBytes)));
  return EntryBuffer(declared, std::move(grant));
}

std::size_t EntryBuffer::next_capacity(std::size_t needed) const {
  if (bytes_.capacity() == 0) {
    const std::uint64_t first =
        std::min<std::uint64_t>(declared_.value_or(kFirstStretch), kFirstStretch);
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
      // Moved by hand so that the new memory is mapped before the copy fills it.
      Bytes grown;
      grown.reserve(next_capacity(needed));
      prefault_for_write(grown.data(), needed);
      grown.insert(grown.end(), bytes_.begin(), bytes_.end());
      bytes_.swap(grown);
    } else {
      prefault_for_write(bytes_.data() + used, block.size());
    }
    bytes_.insert(bytes_.end(), block.begin(), block.end());
  } catch (const std::bad_alloc&) {
    return Err(kNotEnoughMemoryText);
  }
  return {};
}

}  // namespace kv
