// Listing a 200-page book and reading its first and last page, stored and
// deflated. The books come from the zip_bench_books target.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/sources/archives/zip_reader.h"

namespace {

const std::filesystem::path kBooks = KV_BENCH_BOOKS;
const char* const kBookNames[] = {"stored.cbz", "deflated.cbz"};

std::filesystem::path book(const benchmark::State& state) {
  return kBooks / kBookNames[state.range(0)];
}

bool books_missing(benchmark::State& state) {
  if (std::filesystem::exists(book(state))) {
    return false;
  }
  state.SkipWithError("books missing: build the target zip_bench_books");
  return true;
}

void BM_ListBook(benchmark::State& state) {
  if (books_missing(state)) {
    return;
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto names = kv::list_zip_entries(book(state));
    if (!names.ok()) {
      state.SkipWithError(names.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(names.value().data());
  }
}

void read_page(benchmark::State& state, bool last) {
  if (books_missing(state)) {
    return;
  }
  auto names = kv::list_zip_entries(book(state));
  if (!names.ok() || names.value().empty()) {
    state.SkipWithError("book cannot be listed");
    return;
  }
  const std::string name = last ? names.value().back() : names.value().front();
  std::size_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto page = kv::read_zip_entry(book(state), name);
    if (!page.ok()) {
      state.SkipWithError(page.error().c_str());
      return;
    }
    bytes += page.value().size();
    benchmark::DoNotOptimize(page.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ReadFirstPage(benchmark::State& state) { read_page(state, false); }
void BM_ReadLastPage(benchmark::State& state) { read_page(state, true); }

// Argument 0: the stored book; 1: the deflated one.
BENCHMARK(BM_ListBook)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLastPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
