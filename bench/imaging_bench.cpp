// Thumbnails of 1800 x 2700 and 3000 x 4500 JPEG pages and an 1800 x 2700 PNG
// page beside decoding at full size and resizing with the same library; a
// resized page (1800 x 2700 to 1200 x 1800, lanczos3); the thumbnail job over
// a 200-page book, in pages per second and memory. The data comes from the
// imaging_bench_data target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vips/vips8>

#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/imaging/thumbnail_job.h"
#include "core/imaging/vips_runtime.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/open_book.h"
#include "core/sources/whole_file.h"

namespace {

const std::filesystem::path kData = KV_IMAGING_BENCH_DATA;

kv::Bytes page_file(benchmark::State& state, const char* name) {
  auto bytes = kv::read_whole_file(kData / name);
  if (!bytes) {
    state.SkipWithError("data missing: build the target imaging_bench_data");
    return {};
  }
  return std::move(*bytes);
}

void BM_Thumbnail(benchmark::State& state, const char* name) {
  const kv::Bytes page = page_file(state, name);
  if (page.empty()) return;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto jpeg = kv::make_thumbnail(page);
    if (!jpeg) {
      state.SkipWithError(jpeg.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(jpeg->data());
  }
}
BENCHMARK_CAPTURE(BM_Thumbnail, jpeg_1800x2700, "p1800.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail, jpeg_3000x4500, "p3000.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail, png_1800x2700, "p1800.png")->Unit(benchmark::kMillisecond);

// The same library decoding the whole page and resizing it to the thumbnail size.
void BM_FullDecodeAndResize(benchmark::State& state, const char* name) {
  const kv::Bytes page = page_file(state, name);
  if (page.empty()) return;
  kv::ensure_vips();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    vips::VImage image = vips::VImage::new_from_buffer(page.data(), page.size(), "");
    const double scale = std::min(360.0 / image.width(), 360.0 / image.height());
    VipsBlob* jpeg = image.resize(scale).jpegsave_buffer(vips::VImage::option()->set("Q", 80));
    benchmark::DoNotOptimize(jpeg);
    vips_area_unref(VIPS_AREA(jpeg));
  }
}
BENCHMARK_CAPTURE(BM_FullDecodeAndResize, jpeg_1800x2700, "p1800.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullDecodeAndResize, jpeg_3000x4500, "p3000.jpg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullDecodeAndResize, png_1800x2700, "p1800.png")
    ->Unit(benchmark::kMillisecond);

void BM_ResizedPageLanczos3(benchmark::State& state) {
  auto opened = kv::open_folder_task((kData / "resize").string(), false, true);
  if (!opened) {
    state.SkipWithError("data missing: build the target imaging_bench_data");
    return;
  }
  kv::ResizeOptions options{false, "lanczos3", "lanczos3", 0.0f};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    kv::resized_page_cache().clear();
    auto jpeg = kv::get_page_resized_task(0, 1200, 1800, [&] { return options; });
    if (!jpeg) {
      state.SkipWithError(jpeg.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(jpeg->data());
  }
}
BENCHMARK(BM_ResizedPageLanczos3)->Unit(benchmark::kMillisecond);

// Kilobytes of the process's current and peak resident memory.
std::pair<double, double> resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double rss = 0;
  double peak = 0;
  while (status >> key) {
    if (key == "VmRSS:") status >> rss;
    if (key == "VmHWM:") status >> peak;
  }
  return {rss, peak};
}

// One whole job per iteration, the 1.2 s start pause left out of the rate.
void BM_ThumbnailJob200(benchmark::State& state) {
  const auto before = resident_kb();
  double pages_per_second = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
    auto opened = kv::open_archive_task((kData / "job200.cbz").string(), true);
    if (!opened) {
      state.SkipWithError("data missing: build the target imaging_bench_data");
      return;
    }
    kv::thumbnail_cache().clear();
    const auto start = std::chrono::steady_clock::now();
    kv::thumbnail_generator(kv::current_book_generation());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pages_per_second = 200.0 / (took.count() - 1.2);
  }
  const auto after = resident_kb();
  state.counters["pages_per_s"] = pages_per_second;
  state.counters["rss_growth_MB"] = (after.first - before.first) / 1024;
  state.counters["peak_rss_MB"] = after.second / 1024;
  std::size_t thumbnail_bytes = 0;
  for (std::uint64_t i = 0; i < 200; ++i) {
    if (auto t = kv::thumbnail_cache().find(kv::current_book_generation(), i))
      thumbnail_bytes += t->size();
  }
  state.counters["thumbnails_MB"] = static_cast<double>(thumbnail_bytes) / (1024 * 1024);
}
BENCHMARK(BM_ThumbnailJob200)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
