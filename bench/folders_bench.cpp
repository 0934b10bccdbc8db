// Folder listings on a generated 2,000-image folder, flat and nested. With
// KV_BENCH_DATA set, the data is made (once) in that folder and kept, so that
// compare_folders.sh can time ls and find on the same files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sources/folders/folders.h"
#include "core/sources/natural_order.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVolumes = 20;
constexpr int kChapters = 4;
constexpr int kPagesPerChapter = 25;
constexpr int kImages = kVolumes * kChapters * kPagesPerChapter;  // 2,000

std::string numbered(const char* prefix, int n, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%04d%s", prefix, n, suffix);
  return name;
}

void write_tiny_file(const fs::path& path) {
  std::ofstream(path, std::ios::binary) << "tiny image bytes";
}

// flat/ holds 2,000 images and a few other files; nested/ holds 20 volumes of
// 4 chapters of 25 images.
void make_data(const fs::path& root) {
  if (fs::exists(root / "flat") && fs::exists(root / "nested")) return;
  fs::create_directories(root / "flat");
  for (int i = 1; i <= kImages; ++i) write_tiny_file(root / "flat" / numbered("page", i, ".jpg"));
  for (const char* other : {"readme.txt", "cover.pdf", "notes.md"})
    write_tiny_file(root / "flat" / other);
  for (int v = 1; v <= kVolumes; ++v) {
    for (int c = 1; c <= kChapters; ++c) {
      const fs::path chapter = root / "nested" / numbered("vol", v, "") / numbered("ch", c, "");
      fs::create_directories(chapter);
      for (int p = 1; p <= kPagesPerChapter; ++p)
        write_tiny_file(chapter / numbered("p", p, ".png"));
    }
  }
}

class BenchData {
 public:
  BenchData() {
    const char* kept = std::getenv("KV_BENCH_DATA");
    if (kept != nullptr && *kept != '\0') {
      root_ = kept;
    } else {
      std::string pattern = (fs::temp_directory_path() / "kv-bench-XXXXXX").native();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      root_ = pattern;
      owned_ = true;
    }
    make_data(root_);
  }
  BenchData(const BenchData&) = delete;
  BenchData& operator=(const BenchData&) = delete;
  ~BenchData() {
    std::error_code error;
    if (owned_) fs::remove_all(root_, error);
  }
  fs::path path(const char* relative) const { return root_ / relative; }

 private:
  fs::path root_;
  bool owned_ = false;
};

const BenchData& data() {
  static const BenchData instance;
  return instance;
}

void BM_ListFolderImagesFlat(benchmark::State& state) {
  const fs::path folder = data().path("flat");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    kv::Result<std::vector<std::string>> images = kv::list_folder_images(folder, false);
    if (!images.ok() || images->size() != kImages) state.SkipWithError("wrong listing");
    benchmark::DoNotOptimize(images);
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_ListFolderImagesFlat)->Unit(benchmark::kMicrosecond);

void BM_ListFolderImagesRecursive(benchmark::State& state) {
  const fs::path folder = data().path("nested");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    kv::Result<std::vector<std::string>> images = kv::list_folder_images(folder, true);
    if (!images.ok() || images->size() != kImages) state.SkipWithError("wrong listing");
    benchmark::DoNotOptimize(images);
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_ListFolderImagesRecursive)->Unit(benchmark::kMicrosecond);

void BM_ListTreeDir(benchmark::State& state) {
  const std::string folder = data().path("flat").native();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    kv::Result<std::vector<kv::TreeEntry>> rows = kv::list_tree_dir_task(folder);
    if (!rows.ok() || rows->size() != kImages + 3) state.SkipWithError("wrong rows");
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * (kImages + 3));
}
BENCHMARK(BM_ListTreeDir)->Unit(benchmark::kMicrosecond);

// The sort a folder open applies to the flat listing.
void BM_SortImagePathsNatural(benchmark::State& state) {
  const std::vector<std::string> listed = *kv::list_folder_images(data().path("flat"), false);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    std::vector<std::string> names = listed;
    kv::sort_names_natural(names);
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listed.size()));
}
BENCHMARK(BM_SortImagePathsNatural)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
