// The cost of reading one record file beside its floor: the history reader
// over FILE (time and growth of the peak resident size), then reading the
// same file into memory and one pass of the JSON parser over it that builds
// nothing.
// Usage: record_read_floor FILE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/base/json_reader.h"
#include "core/records/history_record.h"
#include "core/records/record_file.h"
#include "core/sources/whole_file.h"

namespace {

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const long before = peak_rss_mib();
  auto start = std::chrono::steady_clock::now();
  auto text = kv::read_record_text(argv[1]);
  const bool read = text.ok() && kv::history_from_json(*text).ok();
  const double ours = seconds_since(start);
  const long growth = peak_rss_mib() - before;
  if (!text.ok()) return 1;
  std::string().swap(*text);  // freed before the floor reads the file again
  start = std::chrono::steady_clock::now();
  auto again = kv::read_whole_text_file(argv[1]);
  const bool valid = again.ok() && kv::Json::accept(*again);
  const double floor = seconds_since(start);
  std::printf(
      "size_mib=%zu read_s=%.2f floor_s=%.2f ratio=%.2f growth_mib=%ld loaded=%s valid=%s\n",
      again.ok() ? again->size() >> 20 : 0, ours, floor, ours / floor, growth, read ? "yes" : "no",
      valid ? "yes" : "no");
  return 0;
}
