#include "core/base/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::size_t kLeastPages = 8;

}  // namespace

void prefault_for_write(std::uint8_t* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  if (end <= first || end - first < kLeastPages * page) return;
  // Older kernels refuse the advice; the pages then fault one by one as before.
  ::madvise(data + (first - start), end - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace kv
