// Listing and reading the first and the last page of 200-page Rar and 7z
// books, solid and not. Run the `bench_books` target first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/sources/archives/rar_reader.h"
#include "core/sources/archives/sevenz_reader.h"

namespace {

struct Book {
  const char* file;
  bool rar;
};

constexpr Book kSolidRar{"solid.cbr", true};
constexpr Book kPlainRar{"plain.cbr", true};
constexpr Book kSolid7z{"solid.cb7", false};
constexpr Book kPlain7z{"plain.cb7", false};

std::filesystem::path book_path(const Book& book) {
  return std::filesystem::path(KV_BENCH_BOOKS) / book.file;
}

// The first or the last page name, as written by the book generator.
std::string page_name(bool last) {
  std::ifstream in(std::filesystem::path(KV_BENCH_BOOKS) / "pages.txt");
  std::string first;
  std::string final_page;
  std::getline(in, first);
  std::getline(in, final_page);
  return last ? final_page : first;
}

void list_book(benchmark::State& state, const Book& book) {
  const auto path = book_path(book);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    auto names = book.rar ? kv::list_rar_entries(path) : kv::list_7z_entries(path);
    if (!names.ok()) {
      state.SkipWithError(names.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(names.value().data());
  }
}

void read_page(benchmark::State& state, const Book& book, bool last) {
  const auto path = book_path(book);
  const std::string name = page_name(last);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    auto bytes = book.rar ? kv::read_rar_entry(path, name) : kv::read_7z_entry(path, name);
    if (!bytes.ok()) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(bytes.value().data());
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(bytes.value().size()));
  }
}

}  // namespace

#define KV_BOOK_BENCHMARKS(book, label)                                                    \
  BENCHMARK_CAPTURE(list_book, label, book)->Unit(benchmark::kMillisecond);                \
  BENCHMARK_CAPTURE(read_page, label##_first, book, false)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(read_page, label##_last, book, true)->Unit(benchmark::kMillisecond)

KV_BOOK_BENCHMARKS(kSolidRar, solid_cbr);
KV_BOOK_BENCHMARKS(kPlainRar, plain_cbr);
KV_BOOK_BENCHMARKS(kSolid7z, solid_cb7);
KV_BOOK_BENCHMARKS(kPlain7z, plain_cb7);

BENCHMARK_MAIN();
