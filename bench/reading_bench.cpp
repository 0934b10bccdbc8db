// Page reads of whole books as a reader turns pages, for
// bench/compare_reading.sh. Usage: reading_bench MODE BOOK; prints one line
// of "key=value" figures. Modes:
//   forward   open, then every page in order (worst_ms: the slowest page,
//             first_ms: the first)
//   page N    open, then page N alone (a deep first read)
//   revisit   open, every page in order, then every page again in a shuffled
//             order past the page cache (per-page figures of the second pass)
//   zip-pages open, then 2,000 random pages of the first 200 past the page
//             cache (the same bytes in any book, so only the cost per page
//             that grows with the book shows)
//   open      open alone
//   open-copy what an open cost when every inner archive was copied into memory
// Peak memory is the process's high-water mark minus its size after the open.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "core/sources/archives/archive_entry.h"
#include "core/sources/archives/zip_reader.h"
#include "core/sources/book/open_book.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/natural_order.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

std::size_t open_or_die(const char* book) {
  auto opened = kv::open_archive_task(book, true);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    std::exit(1);
  }
  return static_cast<std::size_t>(opened->count);
}

// `first_ms` is the first page's time, `worst_ms` the slowest page's.
bool read_all_in(const std::vector<std::size_t>& order, bool past_cache, double& worst_ms,
                 double* first_ms = nullptr) {
  worst_ms = 0;
  for (std::size_t index : order) {
    if (past_cache) kv::page_bytes_cache().clear();
    const auto start = Clock::now();
    auto page = kv::load_page_bytes(index);
    if (!page) return fail(page.error()) == 0;
    const double took = ms_since(start);
    if (first_ms != nullptr && index == order.front()) *first_ms = took;
    worst_ms = std::max(worst_ms, took);
  }
  return true;
}

std::vector<std::size_t> in_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

// An open as it was when inner archives were copied into memory to be listed.
int open_copying(const char* book) {
  auto names = kv::list_zip_entries(book);
  if (!names) return fail(names.error());
  for (const std::string& name : *names) {
    if (!kv::is_archive_name(name)) continue;
    auto bytes = kv::read_archive_entry(book, kv::ArchiveKind::kZip, name);
    if (!bytes) return fail(bytes.error());
    auto inner = kv::list_zip_entries_from_bytes(*bytes);
    if (!inner) return fail(inner.error());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "page") {
    const auto start = Clock::now();
    open_or_die(argv[2]);
    auto page = kv::load_page_bytes(std::stoull(argv[3]));
    if (!page) return fail(page.error());
    std::printf("ms=%.1f bytes=%zu\n", ms_since(start), (*page)->size());
    return 0;
  }
  if (argc != 3) return fail("usage: reading_bench MODE BOOK [PAGE]");
  const std::string mode = argv[1];
  const char* book = argv[2];
  const long start_kib = resident_kib();
  auto start = Clock::now();
  if (mode == "open" || mode == "open-copy") {
    if (mode == "open") {
      open_or_die(book);
    } else if (open_copying(book) != 0) {
      return 1;
    }
    std::printf("ms=%.1f peak_mib=%.1f\n", ms_since(start),
                static_cast<double>(peak_kib() - start_kib) / 1024);
    return 0;
  }
  const std::size_t count = open_or_die(book);
  const long idle_kib = resident_kib();
  double worst = 0;
  if (mode == "forward") {
    start = Clock::now();
    double first = 0;
    if (!read_all_in(in_order(count), false, worst, &first)) return 1;
    std::printf("ms=%.1f pages=%zu above_idle_mib=%.1f worst_ms=%.1f first_ms=%.1f\n",
                ms_since(start), count, static_cast<double>(peak_kib() - idle_kib) / 1024, worst,
                first);
    return 0;
  }
  if (mode == "revisit") {
    if (!read_all_in(in_order(count), false, worst)) return 1;
    std::vector<std::size_t> order = in_order(count);
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    start = Clock::now();
    if (!read_all_in(order, true, worst)) return 1;
    std::printf("mean_ms=%.3f worst_ms=%.3f\n", ms_since(start) / static_cast<double>(count),
                worst);
    return 0;
  }
  if (mode == "zip-pages") {
    std::mt19937 random(3);
    std::vector<std::size_t> order(2000);
    for (std::size_t& index : order) index = random() % std::min<std::size_t>(count, 200);
    start = Clock::now();
    if (!read_all_in(order, true, worst)) return 1;
    std::printf("mean_us=%.1f pages=%zu\n", ms_since(start) * 1000 / 2000, count);
    return 0;
  }
  return fail("unknown mode " + mode);
}
