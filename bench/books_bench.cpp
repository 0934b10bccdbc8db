// Opening books (a 1,000-page stored Zip, a 2,000-image folder flat and
// recursive, a 200-page solid 7z) and reading a page with the page cache
// warm and cold. The data comes from the book_bench_data target.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/sources/book/open_book.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"

namespace {

const std::filesystem::path kData = KV_BOOK_BENCH_DATA;

bool data_missing(benchmark::State& state) {
  if (std::filesystem::exists(kData / "pages1000.cbz")) return false;
  state.SkipWithError("data missing: build the target book_bench_data");
  return true;
}

void BM_OpenArchive(benchmark::State& state, const char* book) {
  if (data_missing(state)) return;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto opened = kv::open_archive_task((kData / book).string(), true);
    if (!opened) {
      state.SkipWithError(opened.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(opened->count);
  }
}
BENCHMARK_CAPTURE(BM_OpenArchive, stored_cbz_1000, "pages1000.cbz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenArchive, solid_cb7_200, "solid200.cb7")->Unit(benchmark::kMillisecond);

void BM_OpenFolder(benchmark::State& state, const char* folder, bool recursive) {
  if (data_missing(state)) return;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto opened = kv::open_folder_task((kData / folder).string(), recursive, true);
    if (!opened) {
      state.SkipWithError(opened.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(opened->count);
  }
}
BENCHMARK_CAPTURE(BM_OpenFolder, flat_2000, "folder2000", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFolder, recursive_2000, "tree2000", true)->Unit(benchmark::kMillisecond);

void BM_GetPage(benchmark::State& state, bool warm) {
  if (data_missing(state)) return;
  if (!kv::open_archive_task((kData / "pages1000.cbz").string(), true)) {
    state.SkipWithError("book cannot be opened");
    return;
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    if (!warm) kv::page_bytes_cache().clear();
    auto page = kv::load_page_bytes(999);
    if (!page) {
      state.SkipWithError(page.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(page->get());
  }
}
BENCHMARK_CAPTURE(BM_GetPage, hit, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetPage, miss, false)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
