// Our own separable resampler over 8-bit RGB, with an exact output size. When
// shrinking, box and area average the source area under each output pixel;
// when enlarging, box repeats the source pixel nearest each output pixel
// (averaging two at an exact tie) and area interpolates linearly. The others
// are convolution kernels, stretched over the source when shrinking; where a
// kernel shrinks an axis four times or more, blocks of whole source pixels
// are first averaged down to at least twice the output size, so that its cost
// stays that of a modest shrink. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/result.h"
#include "core/imaging/rgb_image.h"

namespace kv {

enum class ResampleFilter { kNearest, kBox, kArea, kBilinear, kCatmullRom, kMitchell, kLanczos3 };

// Fails, before anything is allocated, for an output size that resample
// refuses: a side of 0 or longer than a JPEG holds (kMaxJpegSide), or more
// bytes than the decode limit.
Status check_resample_size(std::uint32_t width, std::uint32_t height);

// `source` scaled to exactly width × height, each axis on its own. Fails as
// check_resample_size does.
Result<RgbImage> resample(const RgbImage& source, std::uint32_t width, std::uint32_t height,
                          ResampleFilter filter);

// The same resampling fed one source row at a time from the top, so that a
// page being decoded need never be held whole: it keeps only the few source
// rows one output row needs. The result equals resample's, pixel for pixel.
// One thread at a time.
class RowResampler {
 public:
  // Fails as resample does.
  static Result<RowResampler> create(std::uint32_t source_width, std::uint32_t source_height,
                                     std::uint32_t width, std::uint32_t height,
                                     ResampleFilter filter);
  RowResampler(RowResampler&&) noexcept;
  RowResampler& operator=(RowResampler&&) = delete;
  ~RowResampler();

  // The next source row: source_width 8-bit RGB pixels. Rows past the
  // source's height are ignored.
  void push_row(const std::uint8_t* row);

  // The result, once every source row was pushed.
  RgbImage take() &&;

 private:
  struct Plan;
  explicit RowResampler(std::unique_ptr<Plan> plan);

  std::unique_ptr<Plan> plan_;
};

}  // namespace kv
