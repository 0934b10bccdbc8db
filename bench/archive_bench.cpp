// Listing and reading the first and the last page of 200-page Rar and 7z
// books, solid and not. Run the `bench_books` target first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sources/rar_reader.h"
#include "core/sources/sevenz_reader.h"

namespace {

struct Book {
  const char* file;
  bool rar;
};

constexpr Book kBooks[] = {
    {"solid.cbr", true}, {"plain.cbr", true}, {"solid.cb7", false}, {"plain.cb7", false}};

std::filesystem::path book_path(const Book& book) {
  return std::filesystem::path(KV_BENCH_BOOKS) / book.file;
}

// The first and the last page name, written by the book generator.
std::vector<std::string> page_names() {
  std::ifstream in(std::filesystem::path(KV_BENCH_BOOKS) / "pages.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    names.push_back(line);
  }
  return names;
}

void list_book(benchmark::State& state, const Book& book) {
  const auto path = book_path(book);
  for (auto _ : state) {
    auto names = book.rar ? kv::list_rar_entries(path) : kv::list_7z_entries(path);
    if (!names.ok()) {
      state.SkipWithError(names.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(names.value().data());
  }
}

void read_page(benchmark::State& state, const Book& book, const std::string& name) {
  const auto path = book_path(book);
  for (auto _ : state) {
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

int main(int argc, char** argv) {
  const auto pages = page_names();
  if (pages.size() != 2) {
    std::fprintf(stderr, "benchmark books missing under %s: build the bench_books target\n",
                 KV_BENCH_BOOKS);
    return 1;
  }
  for (const Book& book : kBooks) {
    const std::string file = book.file;
    benchmark::RegisterBenchmark(("list/" + file).c_str(), list_book, book)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_first/" + file).c_str(), read_page, book, pages[0])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_last/" + file).c_str(), read_page, book, pages[1])
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
