// Pages scaled to an exact size as JPEG quality 75, with the filter and
// sharpening that the resize settings choose, and their cache. Runs on
// blocking-pool threads, any number at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/imaging/book_image_cache.h"
#include "core/imaging/resample.h"

namespace kv {

inline constexpr int kResizedPageQuality = 75;

// What resizing takes from the resize settings (which this layer cannot see).
struct ResizeOptions {
  bool auto_filter = true;
  std::string shrink_filter;
  std::string enlarge_filter;
  float unsharp = 0.0f;
};
// A copy of the current settings, taken when the page has been decoded.
using CopyResizeOptions = std::function<ResizeOptions()>;

// The filter name for a request: automatic gives "lanczos3" for shrinking
// and "bicubic" otherwise.
const std::string& filter_name_for(const ResizeOptions& options, bool shrinking);

// A request shrinks when its area (0 already made 1) is below the page's,
// whatever the two sides do on their own.
bool request_shrinks(std::uint32_t width, std::uint32_t height, std::uint32_t page_width,
                     std::uint32_t page_height);

// "nearest", "box", "bilinear", "mitchell", "lanczos3" by their exact bytes;
// any other name is Catmull-Rom.
ResampleFilter filter_from_name(std::string_view name);

struct ResizedPageKey {
  std::uint64_t index = 0;
  std::uint32_t width = 0;  // as requested, before 0 becomes 1
  std::uint32_t height = 0;
  bool operator==(const ResizedPageKey&) const = default;
};
struct ResizedPageKeyHash {
  std::size_t operator()(const ResizedPageKey& key) const;
};
using ResizedPageCache = BookImageCache<ResizedPageKey, ResizedPageKeyHash>;

// Process-wide, created on first use; emptied by an open that installs a book
// (clear) and by a settings change (clear_for_new_settings).
ResizedPageCache& resized_page_cache();

// Page `index` of the current book at exactly width × height (0 counts as 1),
// resampled from its rows as they are decoded; the settings are copied once
// the page's header was read. Errors: a size check_resample_size refuses
// (before the page is read), load_page_bytes's message unchanged,
// "画像デコード失敗: " + the library's message, "リサイズ後のバッファ変換に失敗",
// or the resizer's or encoder's message alone.
Result<Bytes> resized_page_jpeg(std::uint64_t index, std::uint32_t width, std::uint32_t height,
                                const CopyResizeOptions& copy_options);

// resized_page_jpeg through the cache: a hit is a fresh copy of the stored
// bytes; a miss stores a copy of what it returns while the book and settings
// are still those it began with.
Result<Bytes> get_page_resized_task(std::uint64_t index, std::uint32_t width, std::uint32_t height,
                                    const CopyResizeOptions& copy_options);

}  // namespace kv
