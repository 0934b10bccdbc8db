#include "core/imaging/vips_runtime.h"

#include <vips/vips.h>

namespace kv {

namespace {

// One thread per pipeline: pages are worked on by the blocking pool and the
// thumbnail job, one image per calling thread. No operation is cached, so no
// library object outlives the call that made it (a cached load would also keep
// pointing at page bytes that are freed after the call).
constexpr int kVipsThreads = 1;

std::string start_vips() {
  if (VIPS_INIT("korvelanth") != 0) {
    const std::string text = vips_error_buffer();
    return text.empty() ? "the image library did not start" : text;
  }
  vips_concurrency_set(kVipsThreads);
  vips_cache_set_max(0);
  vips_block_untrusted_set(TRUE);
  return {};
}

}  // namespace

const std::string& ensure_vips() {
  static const std::string failure = start_vips();
  return failure;
}

}  // namespace kv
