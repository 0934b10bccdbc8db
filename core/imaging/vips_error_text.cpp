#include "core/imaging/vips_error_text.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kv {

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown image library error" : text;
}

// The calls into the library now running, beside the library's own
// process-wide error buffer; a call that must run alone waits for the others
// to end and keeps new ones waiting.
struct CallGate {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = 0;
  std::size_t waiting_alone = 0;
  bool alone = false;
  std::uint64_t started = 0;  // calls begun so far
};

CallGate& call_gate() {
  static auto* gate = new CallGate;  // never destroyed: pool threads may outlive exit
  return *gate;
}

thread_local bool inside_call = false;

}  // namespace

std::string vips_error_text(const vips::VError& error) { return trimmed(error.what()); }

std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  return trimmed(std::move(text));
}

VipsCallScope::VipsCallScope(bool alone) : alone_(alone) {
  CallGate& gate = call_gate();
  std::unique_lock lock(gate.mutex);
  if (alone_) {
    ++gate.waiting_alone;
    gate.changed.wait(lock, [&] { return !gate.alone && gate.running == 0; });
    --gate.waiting_alone;
    gate.alone = true;
  } else {
    gate.changed.wait(lock, [&] { return !gate.alone && gate.waiting_alone == 0; });
  }
  // With no call running, what the buffer holds is nobody's.
  clean_start_ = gate.running == 0;
  if (clean_start_) vips_error_clear();
  ++gate.running;
  ticket_ = ++gate.started;
  inside_call = true;
}

VipsCallScope::~VipsCallScope() {
  CallGate& gate = call_gate();
  {
    std::lock_guard lock(gate.mutex);
    --gate.running;
    if (alone_) gate.alone = false;
  }
  inside_call = false;
  gate.changed.notify_all();
}

bool VipsCallScope::failed_alone() {
  CallGate& gate = call_gate();
  std::lock_guard lock(gate.mutex);
  const bool only_this = clean_start_ && gate.running == 1 && gate.started == ticket_;
  if (only_this) vips_error_clear();
  return only_this;
}

bool VipsCallScope::nested() { return inside_call; }

}  // namespace kv
