// Peak memory of reading one huge page: opens BOOK through the command layer,
// sends READERS get_page calls for page 0 at once, waits for every reply and
// prints the process's peak resident size beside the wall time. One
// measurement per process, since the peak only ever grows.
// Usage: entry_peak_rss BOOK READERS
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/commands/dispatch.h"

namespace {

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

class Replies {
 public:
  kv::ReplyChannel channel() {
    return kv::ReplyChannel([this](const kv::CommandReply& reply) {
      std::lock_guard lock(mutex_);
      ++arrived_;
      if (reply.kind == kv::CommandReply::Kind::kError) last_error_ = reply.text;
      if (reply.kind == kv::CommandReply::Kind::kJson) last_json_ = reply.text;
      changed_.notify_all();
    });
  }
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= count; });
  }
  std::string last_error() {
    std::lock_guard lock(mutex_);
    return last_error_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  std::string last_error_;
  std::string last_json_;
};

bool send(const std::string& name, kv::Json args, Replies& replies) {
  return kv::invoke_handler(kv::CommandCall{name, std::move(args), replies.channel()});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BOOK READERS\n", argv[0]);
    return 2;
  }
  const int readers = std::atoi(argv[2]);
  Replies opened;
  send("open_archive", kv::Json{{"path", argv[1]}, {"reset", true}}, opened);
  opened.wait_for(1);
  if (!opened.last_error().empty()) {
    std::fprintf(stderr, "open failed: %s\n", opened.last_error().c_str());
    return 1;
  }
  const long before = peak_rss_mib();
  const auto start = std::chrono::steady_clock::now();
  Replies pages;
  for (int i = 0; i < readers; ++i) send("get_page", kv::Json{{"index", 0}}, pages);
  pages.wait_for(readers);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string error = pages.last_error();
  std::printf("readers=%d peak_rss_mib=%ld open_rss_mib=%ld wall_s=%.1f result=%s\n", readers,
              peak_rss_mib(), before, seconds, error.empty() ? "ok" : error.c_str());
  return 0;
}
