#include "core/imaging/page_decoder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/bytes.h"
#include "core/imaging/bmp_decoder.h"
#include "core/imaging/decode_limit.h"
#include "core/imaging/png_reader.h"
#include "core/imaging/vips_error_text.h"
#include "core/imaging/vips_runtime.h"

namespace kv {

namespace {

using vips::VImage;
using vips::VOption;

// The decoders pages may reach, in the order their signatures are tested.
// The library's general sniffer is not used: its last resort hands unknown
// content to a converter that must never see page data.
constexpr const char* kPageLoaders[] = {"jpegload_buffer", "pngload_buffer",  "webpload_buffer",
                                        "gifload_buffer",  "heifload_buffer", "tiffload_buffer"};

Result<std::string_view> loader_of(std::span<const std::uint8_t> data) {
  for (const char* loader : kPageLoaders) {
    if (vips_foreign_is_a_buffer(loader, data.data(), data.size()) != 0)
      return std::string_view(loader);
  }
  vips_error_clear();
  return Err("VipsForeignLoad: buffer is not in a known format");
}

// The page through `loader`, lazily: only the header is read until pixels are asked for.
VImage load(std::string_view loader, std::span<const std::uint8_t> data, VOption* options) {
  std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
      vips_blob_new(nullptr, data.data(), data.size()),
      [](VipsBlob* area) { vips_area_unref(VIPS_AREA(area)); });
  VImage out;
  VImage::call(std::string(loader).c_str(), options->set("buffer", blob.get())->set("out", &out));
  return out;
}

Status check_decoded_size(std::uint64_t width, std::uint64_t height,
                          std::uint64_t bytes_per_pixel) {
  const std::uint64_t pixels = width * height;  // each side is below 2^32
  if (bytes_per_pixel != 0 && pixels > kMaxDecodedBytes / bytes_per_pixel) {
    return Err("image too large: " + std::to_string(width) + "x" + std::to_string(height) +
               " needs more than " + std::to_string(kMaxDecodedBytes) + " bytes to decode");
  }
  return {};
}

// Fails a truncated file instead of padding it with grey.
VOption* load_options() {
  return VImage::option()
      ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
      ->set("access", VIPS_ACCESS_SEQUENTIAL);
}

// The loader's options for decoding at a reduced scale that still covers `at_least`.
VOption* reduced_load_options(std::string_view loader, const VImage& full, PixelSize at_least) {
  VOption* options = load_options();
  if (at_least.width == 0 || at_least.height == 0) return options;
  const double scale = std::max(static_cast<double>(at_least.width) / full.width(),
                                static_cast<double>(at_least.height) / full.height());
  if (scale >= 1.0) return options;
  if (loader == "jpegload_buffer") {
    int shrink = 1;
    while (shrink < 8 && scale * shrink * 2 <= 1.0) shrink *= 2;
    if (shrink > 1) options->set("shrink", shrink);
  } else if (loader == "webpload_buffer") {
    options->set("scale", scale);
  }
  return options;
}

// Drops alpha and reduces the samples to 8 bits, leaving one band (grey) or
// three: grey rows are made RGB as they are read, which is much cheaper than
// the library's band join over a whole page.
VImage to_grey_or_rgb8(VImage image) {
  if (image.has_alpha())
    image = image.extract_band(0, VImage::option()->set("n", image.bands() - 1));
  if (image.interpretation() == VIPS_INTERPRETATION_CMYK) {
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (image.format() == VIPS_FORMAT_USHORT) {
    image = (image >> 8).cast(VIPS_FORMAT_UCHAR);
  } else if (image.format() != VIPS_FORMAT_UCHAR) {
    image = image.cast(VIPS_FORMAT_UCHAR);
  }
  if (image.bands() > 3) image = image.extract_band(0, VImage::option()->set("n", 3));
  if (image.bands() == 2) image = image.extract_band(0);
  return image;
}

}  // namespace

Result<ImageHeader> read_image_header(std::span<const std::uint8_t> data) {
  if (looks_like_bmp(data)) {
    auto header = read_bmp_header(data);
    if (!header) return std::move(header).take_error();
    return ImageHeader{header->width, header->height, false};
  }
  if (const std::string& failure = ensure_vips(); !failure.empty()) return Err(failure);
  return with_own_vips_errors([&]() -> Result<ImageHeader> {
    auto loader = loader_of(data);
    if (!loader) return std::move(loader).take_error();
    try {
      VImage image = load(*loader, data, load_options());
      return ImageHeader{static_cast<std::uint32_t>(image.width()),
                         static_cast<std::uint32_t>(image.height()), *loader == "gifload_buffer"};
    } catch (const vips::VError& error) {
      return Err(vips_error_text(error));
    }
  });
}

namespace {

Result<BmpHeader> checked_bmp_header(std::span<const std::uint8_t> data) {
  auto header = read_bmp_header(data);
  if (!header) return std::move(header).take_error();
  if (Status size = check_decoded_size(header->width, header->height, 4); !size) {
    return std::move(size).take_error();
  }
  return header;
}

// The page as 8-bit grey or RGB, lazily, at a reduced scale covering `at_least` where
// the format allows; checked against the decode limit from its header.
Result<VImage> rgb_pipeline(std::span<const std::uint8_t> data, PixelSize at_least) {
  if (const std::string& failure = ensure_vips(); !failure.empty()) return Err(failure);
  auto loader = loader_of(data);
  if (!loader) return std::move(loader).take_error();
  VImage full = load(*loader, data, load_options());
  if (Status size = check_decoded_size(
          static_cast<std::uint64_t>(full.width()), static_cast<std::uint64_t>(full.height()),
          static_cast<std::uint64_t>(full.bands()) * vips_format_sizeof(full.format()));
      !size) {
    return std::move(size).take_error();
  }
  return to_grey_or_rgb8(load(*loader, data, reduced_load_options(*loader, full, at_least)));
}

// Rows per request to the pipeline: enough to keep the per-request cost low,
// few enough that a strip stays in the processor's cache.
constexpr int kStripRows = 16;

using TakeRow = std::function<void(const std::uint8_t*)>;

// Hands the rows of `image` (8-bit grey or RGB) to `take_row` as RGB from the
// top, pulling one strip of rows at a time through the pipeline.
Status for_each_row(const VImage& image, const TakeRow& take_row) {
  std::unique_ptr<VipsRegion, void (*)(VipsRegion*)> region(
      vips_region_new(image.get_image()), [](VipsRegion* r) { g_object_unref(r); });
  const bool grey = image.bands() == 1;
  if ((!grey && image.bands() != 3) || image.format() != VIPS_FORMAT_UCHAR) {
    return Err("decoded image is not 8-bit RGB: " + std::to_string(image.bands()) + " bands");
  }
  const auto width = static_cast<std::size_t>(image.width());
  Bytes rgb(grey ? width * 3 : 0);
  for (int top = 0; top < image.height(); top += kStripRows) {
    VipsRect strip{0, top, image.width(), std::min(kStripRows, image.height() - top)};
    if (vips_region_prepare(region.get(), &strip) != 0) return Err(take_vips_error());
    for (int y = top; y < top + strip.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(  // NOLINT: the region's bytes
          VIPS_REGION_ADDR(region.get(), 0, y));
      if (!grey) {
        take_row(row);
        continue;
      }
      for (std::size_t x = 0; x < width; ++x) {
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = row[x];
      }
      take_row(rgb.data());
    }
  }
  return {};
}

// The whole page made as RGB: the limit counts those three bands, whatever
// the page stores.
Result<RgbImage> copy_pixels(const VImage& image) {
  const auto width = static_cast<std::uint32_t>(image.width());
  const auto height = static_cast<std::uint32_t>(image.height());
  if (Status size = check_decoded_size(width, height, 3); !size) {
    return std::move(size).take_error();
  }
  RgbImage rgb{width, height, {}};
  const std::size_t row_bytes = std::size_t{width} * 3;
  rgb.pixels.reserve(row_bytes * height);
  Status rows = for_each_row(image, [&](const std::uint8_t* row) {
    rgb.pixels.insert(rgb.pixels.end(), row, row + row_bytes);
  });
  if (!rows) return std::move(rows).take_error();
  return rgb;
}

}  // namespace

Result<RgbImage> decode_rgb(std::span<const std::uint8_t> data, PixelSize at_least) {
  if (looks_like_bmp(data)) {
    auto header = checked_bmp_header(data);
    if (!header) return std::move(header).take_error();
    return decode_bmp(data);
  }
  return with_own_vips_errors([&]() -> Result<RgbImage> {
    try {
      auto image = rgb_pipeline(data, at_least);
      if (!image) return std::move(image).take_error();
      return copy_pixels(*image);
    } catch (const vips::VError& error) {
      return Err(vips_error_text(error));
    }
  });
}

Result<RgbImage> decode_resampled(std::span<const std::uint8_t> data, PixelSize at_least,
                                  PixelSize size, ResampleFilter filter) {
  if (looks_like_bmp(data)) {
    auto header = checked_bmp_header(data);
    if (!header) return std::move(header).take_error();
    auto resampler =
        RowResampler::create(header->width, header->height, size.width, size.height, filter);
    if (!resampler) return std::move(resampler).take_error();
    Status decoded =
        decode_bmp_rows(data, [&](const std::uint8_t* row) { resampler->push_row(row); });
    if (!decoded) return std::move(decoded).take_error();
    return std::move(*resampler).take();
  }
  if (looks_like_png(data)) {
    if (auto fast = decode_png_resampled(data, size.width, size.height, filter)) {
      return std::move(*fast);
    }
  }
  return with_own_vips_errors([&]() -> Result<RgbImage> {
    try {
      auto image = rgb_pipeline(data, at_least);
      if (!image) return std::move(image).take_error();
      auto resampler = RowResampler::create(static_cast<std::uint32_t>(image->width()),
                                            static_cast<std::uint32_t>(image->height()), size.width,
                                            size.height, filter);
      if (!resampler) return std::move(resampler).take_error();
      Status fed = for_each_row(*image, [&](const std::uint8_t* row) { resampler->push_row(row); });
      if (!fed) return std::move(fed).take_error();
      return std::move(*resampler).take();
    } catch (const vips::VError& error) {
      return Err(vips_error_text(error));
    }
  });
}

}  // namespace kv
