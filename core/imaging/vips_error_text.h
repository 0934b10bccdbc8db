// The image library's error messages as this program passes them on: without
// the trailing line break the library adds, and each failed call's message
// its own.
#pragma once

#include <cstdint>
#include <string>
#include <vips/vips8>

namespace kv {

std::string vips_error_text(const vips::VError& error);

// The message a failed C call left in the library's error buffer, which is
// emptied.
std::string take_vips_error();

// One call into the library, for with_own_vips_errors.
class VipsCallScope {
 public:
  // alone: waits until no other call runs and keeps new ones out.
  explicit VipsCallScope(bool alone);
  ~VipsCallScope();
  VipsCallScope(const VipsCallScope&) = delete;
  VipsCallScope& operator=(const VipsCallScope&) = delete;

  // After a failure: whether the library's error buffer holds this call's
  // lines only, as no other call ran beside it. Empties the buffer.
  bool failed_alone();

  // Whether this thread is inside a call already.
  static bool nested();

 private:
  bool alone_;
  bool clean_start_ = false;
  std::uint64_t ticket_ = 0;
};

// Runs `call` (returning a Result whose error text the library's buffer
// gave). That buffer is one for the whole process and never emptied by the
// library, so a failed call that ran beside others is run again alone, on an
// emptied buffer: every message then holds the failed call's own lines only.
template <typename Call>
auto with_own_vips_errors(Call&& call) -> decltype(call()) {
  if (VipsCallScope::nested()) return call();
  {
    VipsCallScope beside_others(false);
    auto result = call();
    if (result.ok() || beside_others.failed_alone()) return result;
  }
  VipsCallScope alone(true);
  auto result = call();
  if (!result.ok()) alone.failed_alone();
  return result;
}

}  // namespace kv
