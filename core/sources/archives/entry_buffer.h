// The decoded bytes of one Rar or 7z entry, gathered as the library hands
// them over, with the entry's share of the decode budget held until the
// buffer is gone.
//
// The size a header records is only a claim. The buffer starts at a first
// stretch: the claim up to 4 MiB, 1 MiB without one. Once the output passes
// it, the buffer is reserved at the claimed size in one step, so a true claim
// costs at most one move of the first stretch and never a second copy of the
// entry, and a false one costs only address space past the first stretch,
// whose mapped memory goes back once the bytes are taken.
// The first stretch of a claim of a few hundred kilobytes or more is reserved
// at the start and mapped by the background prefault thread while the
// library decodes into it; other memory is mapped as it is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/base/background_prefault.h"
#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/sources/archives/decode_budget.h"

namespace kv {

class EntryBuffer {
 public:
  // `declared` is the header's size, absent when the archive does not record
  // it. A declared size past kMaxEntryBytes fails with kNotEnoughMemoryText
  // at once; otherwise this waits for the declared size (kMaxEntryBytes when
  // absent) in `budget`.
  static Result<EntryBuffer> start(std::optional<std::uint64_t> declared,
                                   DecodeBudget& budget = entry_decode_budget());

  // Fails with kNotEnoughMemoryText when the output would pass
  // kMaxEntryBytes or memory runs out.
  Status append(std::span<const std::uint8_t> block);

  std::size_t size() const { return bytes_.size(); }
  std::size_t capacity() const { return bytes_.capacity(); }

  // The bytes; the memory mapped ahead for a claim the output fell short of
  // is given back, so a false claim holds no more than the output.
  Bytes take() &&;

 private:
  EntryBuffer(std::optional<std::uint64_t> declared, DecodeGrant grant)
      : declared_(declared), grant_(std::move(grant)) {}

  // Reserves the first stretch of a large declared entry and has it mapped.
  void map_first_stretch();

  std::size_t next_capacity(std::size_t needed) const;

  std::optional<std::uint64_t> declared_;
  DecodeGrant grant_;
  Bytes bytes_;
  std::size_t mapped_end_ = 0;  // bytes_[0, mapped_end_) is mapped in the background
  BackgroundPrefault mapping_;  // last: stopped before bytes_ goes
};

}  // namespace kv
