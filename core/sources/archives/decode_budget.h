// The bytes that archive entries being decoded may hold at once, across the
// process. A reader reserves an entry's size before it decodes and lets go
// once the bytes are handed over, so concurrent reads of huge entries queue
// instead of multiplying the peak. Requests are served in arrival order; one
// larger than the whole budget runs when nothing else holds a share.
//
// A grant may grow as its entry's data turns out larger (grow_to), so a
// reader whose header sizes cannot be trusted holds what it produced rather
// than what the header claims.
//
// Any thread may reserve. A thread that holds a grant must not reserve again
// (it would wait on itself); the readers never nest.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

namespace kv {

inline constexpr std::size_t kDecodeBudgetBytes = std::size_t{2} << 30;

class DecodeBudget;

// A share of a DecodeBudget, returned when destroyed.
class DecodeGrant {
 public:
  DecodeGrant(DecodeGrant&& other) noexcept;
  DecodeGrant& operator=(DecodeGrant&&) = delete;
  DecodeGrant(const DecodeGrant&) = delete;
  DecodeGrant& operator=(const DecodeGrant&) = delete;
  ~DecodeGrant();

  std::size_t bytes() const { return bytes_; }

  // Enlarges the share to `bytes` (a smaller value changes nothing). Waits
  // until the difference fits beside the other grants, except for the oldest
  // grant outstanding, which grows at once: growing readers then never wait
  // on one another in a ring, and the bytes held pass the budget by at most
  // that one grant's growth.
  void grow_to(std::size_t bytes);

  // Gives back all but `bytes` of the share (a larger value changes nothing),
  // as when a buffer that grew by moving has let its old copy go.
  void shrink_to(std::size_t bytes);

 private:
  friend class DecodeBudget;
  DecodeGrant(DecodeBudget* budget, std::size_t bytes, std::uint64_t ticket)
      : budget_(budget), bytes_(bytes), ticket_(ticket) {}

  DecodeBudget* budget_;
  std::size_t bytes_;
  std::uint64_t ticket_;  // its place in the order of requests
};

class DecodeBudget {
 public:
  explicit DecodeBudget(std::size_t capacity) : capacity_(capacity) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Blocks until every earlier request is served and `bytes` fit beside the
  // grants outstanding (or none is outstanding).
  DecodeGrant reserve(std::size_t bytes);

  // For tests and benchmarks: bytes granted now, requests waiting now.
  std::size_t in_use();
  std::size_t waiting();

 private:
  friend class DecodeGrant;
  void grow(std::uint64_t ticket, std::size_t more);
  void give_back(std::size_t less);
  void release(std::uint64_t ticket, std::size_t bytes);
  bool fits(std::size_t bytes) const;  // with mutex_ held

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  const std::size_t capacity_;
  std::size_t in_use_ = 0;
  std::set<std::uint64_t> outstanding_;  // tickets of grants not yet returned, zero-sized too
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ticket_ = 0;
};

// The process-wide budget of kDecodeBudgetBytes used by the archive readers.
DecodeBudget& entry_decode_budget();

}  // namespace kv
