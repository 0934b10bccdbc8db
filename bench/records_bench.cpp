// The shelf and bookmark commands over 1,000 records, each with a 30 KB
// thumbnail (40,000 characters of Base64): both listings through the
// dispatcher (time and reply size) and the addition of a bookmark, which
// rewrites the whole "bookmarks.json" (time and file size). The records and
// the books they name live in a temporary APPDATA, or in KV_BENCH_DATA when it
// is set, where they are kept for bench/compare_records.sh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/json_writer.h"
#include "core/commands/dispatch.h"
#include "core/records/bookmark_store.h"
#include "core/records/record_file.h"
#include "core/records/record_paths.h"
#include "core/records/shelf_record.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 1000;
constexpr std::size_t kThumbnailBase64 = 40000;

std::string thumbnail_text(int seed) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(kThumbnailBase64, 'A');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = kAlphabet[(i * 7 + seed) % 64];
  return text;
}

// Writes the two record files before the stores' first use.
class BenchRecords {
 public:
  BenchRecords() {
    const char* kept = std::getenv("KV_BENCH_DATA");
    if (kept != nullptr && *kept != '\0') {
      root_ = kept;
    } else {
      std::string pattern = (fs::temp_directory_path() / "kv-bench-XXXXXX").native();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      root_ = pattern;
      owned_ = true;
    }
    ::setenv("APPDATA", root_.c_str(), 1);
    fs::create_directories(root_ / "books");
    std::vector<kv::ShelfItem> shelf;
    std::vector<kv::Bookmark> bookmarks;
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = "book" + std::to_string(i) + ".cbz";
      const std::string anchor = (root_ / "books" / name).string();
      std::ofstream(anchor) << "book";
      shelf.push_back({anchor, name, thumbnail_text(i), static_cast<std::uint64_t>(i % 97)});
      bookmarks.push_back({static_cast<std::uint64_t>(i + 1), anchor,
                           static_cast<std::uint64_t>(i % 40), name, 4, thumbnail_text(i)});
    }
    write(kv::shelf_file_path(), shelf, kv::write_shelf);
    write(kv::bookmarks_file_path(), bookmarks, kv::write_bookmarks);
  }
  BenchRecords(const BenchRecords&) = delete;
  BenchRecords& operator=(const BenchRecords&) = delete;
  ~BenchRecords() {
    std::error_code error;
    if (owned_) fs::remove_all(root_, error);
  }

  const fs::path& root() const { return root_; }

 private:
  template <typename List, typename Write>
  static void write(const fs::path& path, const List& list, Write write_list) {
    kv::JsonWriter writer(kv::JsonLayout::kPretty);
    write_list(writer, list);
    if (!kv::write_record_text(path, writer.text())) std::abort();
  }

  fs::path root_;
  bool owned_ = false;
};

BenchRecords& records() {
  static BenchRecords made;
  return made;
}

// Runs a quick command and returns the size of its JSON reply.
std::size_t quick_reply_size(const std::string& name, const std::string& args) {
  std::size_t size = 0;
  kv::invoke_handler(kv::CommandCall{name, kv::Json::parse(args),
                                     kv::ReplyChannel([&](const kv::CommandReply& reply) {
                                       if (reply.kind != kv::CommandReply::Kind::kJson) {
                                         std::abort();
                                       }
                                       size = reply.text.size();
                                     })});
  return size;
}

// The first call loads the store from its file; that is not timed.
void BM_ListCommand(benchmark::State& state, const char* name) {
  records();
  std::size_t size = quick_reply_size(name, "{}");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    size = quick_reply_size(name, "{}");
    benchmark::DoNotOptimize(size);
  }
  state.counters["reply_bytes"] = static_cast<double>(size);
}
BENCHMARK_CAPTURE(BM_ListCommand, list_shelf_1000, "list_shelf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListCommand, list_bookmarks_1000, "list_bookmarks")
    ->Unit(benchmark::kMillisecond);

// The store's part of add_bookmark, the thumbnail already made: the id, the
// append and the atomic rewrite. The added bookmark is removed again untimed,
// so every add finds 1,000.
void BM_AddBookmark(benchmark::State& state) {
  records();
  kv::BookmarkStore& store = kv::bookmark_store();
  benchmark::DoNotOptimize(store.find_bookmark("", 0));  // loads the store untimed
  const std::string anchor = (records().root() / "books" / "book0.cbz").string();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    const kv::BookmarkView added =
        store.add_bookmark({0, anchor, 1, "book0.cbz", 4, thumbnail_text(0)});
    state.PauseTiming();
    store.remove_bookmark(added.id);
    state.ResumeTiming();
  }
  const kv::BookmarkView added =
      store.add_bookmark({0, anchor, 1, "book0.cbz", 4, thumbnail_text(0)});
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(kv::bookmarks_file_path()));
  store.remove_bookmark(added.id);
}
BENCHMARK(BM_AddBookmark)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
