#include "core/base/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::size_t kLeastPages = 8;
// The size of a transparent huge page on the machines the program runs on.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Asks for huge pages over the whole huge pages inside [first, end): a
// gigabyte then takes five hundred mappings instead of a quarter of a million.
void advise_huge_pages(std::uintptr_t first, std::uintptr_t end) {
#ifdef MADV_HUGEPAGE
  const std::uintptr_t huge_first = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t huge_end = end & ~(kHugePage - 1);
  if (huge_end <= huge_first) return;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address came from a pointer
  ::madvise(reinterpret_cast<void*>(huge_first), huge_end - huge_first, MADV_HUGEPAGE);
#else
  (void)first;
  (void)end;
#endif
}

}  // namespace

void prefault_for_write(std::uint8_t* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  if (end <= first || end - first < kLeastPages * page) return;
  advise_huge_pages(first, end);
  // Older kernels refuse the advice; the pages then fault one by one as before.
  ::madvise(data + (first - start), end - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace kv
