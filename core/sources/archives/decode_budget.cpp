/*
 * Implements the grants of DecodeBudget: reserve hands out tickets in arrival order and waits on
 * one condition variable, and each grant's growth, shrinking and destruction adjust in_use_ and
 * wake every waiter.
 */
#include "core/sources/archives/decode_budget.h"

#include <utility>

namespace kv {

DecodeGrant::DecodeGrant(DecodeGrant&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      bytes_(other.bytes_),
      ticket_(other.ticket_) {}

DecodeGrant::~DecodeGrant() {
  if (budget_ != nullptr) budget_->release(ticket_, bytes_);
}

void DecodeGrant::grow_to(std::size_t bytes) {
  if (budget_ == nullptr || bytes <= bytes_) return;
  budget_->grow(ticket_, bytes - bytes_);
  bytes_ = bytes;
}

void DecodeGrant::shrink_to(std::size_t bytes) {
  if (budget_ == nullptr || bytes >= bytes_) return;
  budget_->give_back(bytes_ - bytes);
  bytes_ = bytes;
}

bool DecodeBudget::fits(std::size_t bytes) const {
  // A grant larger than the budget, running alone, leaves in_use_ past it.
  return in_use_ <= capacity_ && bytes <= capacity_ - in_use_;
}

DecodeGrant DecodeBudget::reserve(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  changed_.wait(lock,
                [&] { return ticket == serving_ticket_ && (outstanding_.empty() || fits(bytes)); });
  ++serving_ticket_;
  in_use_ += bytes;
  outstanding_.insert(ticket);
  lock.unlock();
  // The next in line may fit as well.
  changed_.notify_all();
  return DecodeGrant(this, bytes, ticket);
}

void DecodeBudget::grow(std::uint64_t ticket, std::size_t more) {
  std::unique_lock lock(mutex_);
  // begin() of the ordered set is the oldest grant still outstanding.
  changed_.wait(lock, [&] { return fits(more) || *outstanding_.begin() == ticket; });
  in_use_ += more;
}

void DecodeBudget::give_back(std::size_t less) {
  {
    std::lock_guard lock(mutex_);
    // Waiters are woken after the lock is released, so each can take the lock at once.
    in_use_ -= less;
  }
  changed_.notify_all();
}

void DecodeBudget::release(std::uint64_t ticket, std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    in_use_ -= bytes;
    outstanding_.erase(ticket);
  }
  changed_.notify_all();
}

std::size_t DecodeBudget::in_use() {
  std::lock_guard lock(mutex_);
  return in_use_;
}

std::size_t DecodeBudget::waiting() {
  std::lock_guard lock(mutex_);
  // Tickets taken but not yet served, that is, callers still blocked in reserve.
  return static_cast<std::size_t>(next_ticket_ - serving_ticket_);
}

DecodeBudget& entry_decode_budget() {
  // Never destroyed: a pool thread may still hold a grant at exit.
  static auto* budget = new DecodeBudget(kDecodeBudgetBytes);
  return *budget;
}

}  // namespace kv
