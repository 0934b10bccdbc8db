/*
 * Makes a page resized to a requested size as JPEG bytes, with a process-wide cache in front.
 * get_page_resized_task looks the page up by index and size under the current book generation. On
 * a miss it calls resized_page_jpeg, which loads the bytes, reads the header to tell shrinking
 * from enlarging, picks the filter from the copied options, decodes straight to the target size,
 * optionally sharpens and encodes. The settings version is read before the options are copied, so
 * a result made with replaced settings is not stored.
 */
#include "core/imaging/resized_page.h"

#include <utility>

#include "core/imaging/jpeg_encoder.h"
#include "core/imaging/page_decoder.h"
#include "core/imaging/resample.h"
#include "core/imaging/unsharp_mask.h"
#include "core/sources/book/page_bytes.h"

namespace kv {

namespace {

const std::string kLanczos3 = "lanczos3";
const std::string kBicubic = "bicubic";

}  // namespace

// With auto_filter set, shrinking gets lanczos3 and enlarging gets bicubic; bicubic matches no
// name in filter_from_name, so it becomes Catmull-Rom.
const std::string& filter_name_for(const ResizeOptions& options, bool shrinking) {
  if (options.auto_filter) return shrinking ? kLanczos3 : kBicubic;
  return shrinking ? options.shrink_filter : options.enlarge_filter;
}

// Compares areas, not sides: 100×400 against a 200×200 page is 40000 < 40000, which is false, so
// it counts as enlarging.
bool request_shrinks(std::uint32_t width, std::uint32_t height, std::uint32_t page_width,
                     std::uint32_t page_height) {
  return std::uint64_t{width} * height < std::uint64_t{page_width} * page_height;
}

// Any name not listed here, bicubic included, falls back to Catmull-Rom.
ResampleFilter filter_from_name(std::string_view name) {
  if (name == "nearest") return ResampleFilter::kNearest;
  if (name == "box") return ResampleFilter::kBox;
  if (name == "bilinear") return ResampleFilter::kBilinear;
  if (name == "mitchell") return ResampleFilter::kMitchell;
  if (name == "lanczos3") return ResampleFilter::kLanczos3;
  return ResampleFilter::kCatmullRom;
}

std::size_t ResizedPageKeyHash::operator()(const ResizedPageKey& key) const {
  // Width fills the high 32 bits and height the low 32; the index is spread by a multiply before
  // the XOR.
  const std::uint64_t size = (std::uint64_t{key.width} << 32) | key.height;
  return std::hash<std::uint64_t>()(key.index * 0x9E3779B97F4A7C15ULL ^ size);
}

ResizedPageCache& resized_page_cache() {
  static auto* cache = new ResizedPageCache;  // never destroyed: pool threads may outlive exit
  return *cache;
}

Result<Bytes> resized_page_jpeg(std::uint64_t index, std::uint32_t width, std::uint32_t height,
                                const CopyResizeOptions& copy_options) {
  // A zero side is raised to 1 for the work, while the cache key keeps the size as asked.
  const std::uint32_t w = width == 0 ? 1 : width;
  const std::uint32_t h = height == 0 ? 1 : height;
  if (Status size = check_resample_size(w, h); !size) return std::move(size).take_error();
  auto page = load_page_bytes(index);
  if (!page) return std::move(page).take_error();
  auto header = read_image_header(**page);
  if (!header) return Err("画像デコード失敗: " + header.error());
  // Taken before decoding, which resamples the rows as they come.
  const ResizeOptions options = copy_options();
  const bool shrinking = request_shrinks(w, h, header->width, header->height);
  const ResampleFilter filter = filter_from_name(filter_name_for(options, shrinking));
  // A reduced decode still leaves the filter twice the size to shrink from.
  const PixelSize twice{2 * w, 2 * h};
  auto resized = decode_resampled(**page, twice, PixelSize{w, h}, filter);
  if (!resized) return Err("画像デコード失敗: " + resized.error());
  page->reset();
  // Guards against a decode that came back with fewer bytes than w × h RGB pixels need.
  if (resized->pixels.size() < std::size_t{w} * h * 3) {
    return Err("リサイズ後のバッファ変換に失敗");
  }
  if (options.unsharp > 0.0f) {  // false for NaN too
    auto sharpened = unsharp_mask(std::move(*resized), options.unsharp);
    if (!sharpened) return std::move(sharpened).take_error();
    resized = std::move(sharpened);
  }
  return encode_jpeg(*resized, kResizedPageQuality);
}

Result<Bytes> get_page_resized_task(std::uint64_t index, std::uint32_t width, std::uint32_t height,
                                    const CopyResizeOptions& copy_options) {
  ResizedPageCache& cache = resized_page_cache();
  const ResizedPageKey key{index, width, height};
  const std::uint64_t generation = current_book_generation();
  if (SharedBytes cached = cache.find(generation, key)) return Bytes(*cached);
  // Taken before the settings are copied, so an image made with settings
  // that have been replaced meanwhile is never stored.
  const std::uint64_t version = cache.settings_version();
  auto jpeg = resized_page_jpeg(index, width, height, copy_options);
  if (!jpeg) return jpeg;
  cache.insert(generation, version, key, share_bytes(Bytes(*jpeg)));
  return jpeg;
}

}  // namespace kv
