#include "core/imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/imaging/decode_limit.h"
#include "core/imaging/jpeg_encoder.h"

namespace kv {

namespace {

// For each output position along one axis: the first source index and the
// weights of the source pixels from there on (normalised to a sum of 1).
struct AxisWeights {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::size_t> offset;  // into `weights`
  std::vector<float> weights;
  std::uint32_t max_count = 0;
};

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Mitchell–Netravali cubic with parameters b, c.
double cubic(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1.0) {
    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  }
  if (x < 2.0) {
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
            (8 * b + 24 * c)) /
           6;
  }
  return 0.0;
}

double kernel(ResampleFilter filter, double x) {
  switch (filter) {
    case ResampleFilter::kBilinear:
    case ResampleFilter::kArea:  // enlarging: linear interpolation
      return std::max(0.0, 1.0 - std::fabs(x));
    case ResampleFilter::kCatmullRom:
      return cubic(x, 0.0, 0.5);
    case ResampleFilter::kMitchell:
      return cubic(x, 1.0 / 3.0, 1.0 / 3.0);
    case ResampleFilter::kLanczos3:
      return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case ResampleFilter::kNearest:
    case ResampleFilter::kBox:
      break;
  }
  return 0.0;
}

double support(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::kCatmullRom:
    case ResampleFilter::kMitchell:
      return 2.0;
    case ResampleFilter::kLanczos3:
      return 3.0;
    default:
      return 1.0;
  }
}

void add_position(AxisWeights& axis, std::uint32_t first, std::vector<float>& weights) {
  double sum = 0.0;
  for (float weight : weights) sum += weight;
  if (sum == 0.0) {
    weights.assign(1, 1.0f);
  } else {
    for (float& weight : weights) weight = static_cast<float>(weight / sum);
  }
  axis.first.push_back(first);
  axis.count.push_back(static_cast<std::uint32_t>(weights.size()));
  axis.offset.push_back(axis.weights.size());
  axis.weights.insert(axis.weights.end(), weights.begin(), weights.end());
  axis.max_count = std::max(axis.max_count, static_cast<std::uint32_t>(weights.size()));
}

// Enlarging with the box filter: the source pixels whose centre lies within
// half a source pixel of output pixel o's centre, each weighing 1. In units of
// 1 / (2 * out) source pixels, o's centre lies at (2o + 1) * in and source
// pixel i's at (2i + 1) * out, so whole numbers decide the ties exactly: i runs
// from ceil(c / 2out) - 1 to floor(c / 2out) with c = (2o + 1) * in.
void add_box_position(AxisWeights& axis, std::uint32_t in, std::uint32_t out, std::uint32_t o,
                      std::vector<float>& weights) {
  const std::int64_t centre = (2 * std::int64_t{o} + 1) * in;
  const std::int64_t span = 2 * std::int64_t{out};
  const std::int64_t lowest = (centre + span - 1) / span - 1;
  const std::int64_t highest = centre / span;
  const auto first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(lowest, 0, in - 1));
  const auto last = static_cast<std::uint32_t>(std::clamp<std::int64_t>(highest, first, in - 1));
  weights.assign(last - first + 1, 1.0f);
  add_position(axis, first, weights);
}

// `extent` is the source's length in its own pixels: `in`, or less than it
// when the last of `in` averaged blocks is partial.
AxisWeights axis_weights(std::uint32_t in, std::uint32_t out, ResampleFilter filter,
                         double extent) {
  AxisWeights axis;
  const double step = extent / out;  // source pixels per output pixel
  std::vector<float> weights;
  for (std::uint32_t o = 0; o < out; ++o) {
    weights.clear();
    if (filter == ResampleFilter::kNearest) {
      const auto index = static_cast<std::uint32_t>(std::min<double>(in - 1, (o + 0.5) * step));
      weights.push_back(1.0f);
      add_position(axis, index, weights);
      continue;
    }
    const bool averages_area = filter == ResampleFilter::kBox || filter == ResampleFilter::kArea;
    if (averages_area && step > 1.0) {
      // Area average: each source pixel weighs by how much of it the output covers.
      const double begin = o * step;
      const double end = std::min<double>(in, (o + 1) * step);
      const auto first = static_cast<std::uint32_t>(begin);
      for (std::uint32_t i = first; i < in && i < end; ++i) {
        weights.push_back(
            static_cast<float>(std::min<double>(i + 1, end) - std::max<double>(i, begin)));
      }
      add_position(axis, first, weights);
      continue;
    }
    if (filter == ResampleFilter::kBox) {
      add_box_position(axis, in, out, o, weights);
      continue;
    }
    const double scale = std::min(1.0, 1.0 / step);  // kernel stretch when shrinking
    const double reach = support(filter) / scale;
    const double center = (o + 0.5) * step - 0.5;
    const auto lowest = static_cast<std::int64_t>(std::floor(center - reach)) + 1;
    const auto highest = static_cast<std::int64_t>(std::ceil(center + reach)) - 1;
    const auto first = static_cast<std::uint32_t>(std::max<std::int64_t>(0, lowest));
    const auto last = static_cast<std::uint32_t>(std::min<std::int64_t>(in - 1, highest));
    for (std::uint32_t i = first; i <= last; ++i) {
      weights.push_back(static_cast<float>(kernel(filter, (i - center) * scale)));
    }
    if (weights.empty()) {
      weights.push_back(1.0f);
      add_position(axis, std::min<std::uint32_t>(in - 1, first), weights);
      continue;
    }
    add_position(axis, first, weights);
  }
  return axis;
}

std::uint8_t to_sample(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

bool is_kernel(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::kBilinear:
    case ResampleFilter::kCatmullRom:
    case ResampleFilter::kMitchell:
    case ResampleFilter::kLanczos3:
      return true;
    default:
      return false;
  }
}

// Source pixels averaged into one before a kernel shrinks `in` to `out`: as
// many as leave at least twice the output, so that the kernel's reach, and
// the rows it keeps, stay a few pixels of the output whatever the ratio.
std::uint32_t block_size(std::uint32_t in, std::uint32_t out, ResampleFilter filter) {
  if (!is_kernel(filter)) return 1;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, in / (2 * std::uint64_t{out})));
}

std::uint32_t blocks_of(std::uint32_t in, std::uint32_t block) { return (in + block - 1) / block; }

}  // namespace

struct RowResampler::Plan {
  AxisWeights columns;
  AxisWeights rows;
  // The source as the kernels see it: blocks of block_x × block_y source
  // pixels averaged into one (1 × 1 when there is nothing to average).
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  std::uint32_t block_x = 1;
  std::uint32_t block_y = 1;
  std::uint32_t blocked_width = 0;
  std::uint32_t blocked_height = 0;
  // blocked_width * 3 sums over the rows of one block; empty when nothing is
  // averaged. A sum of 8-bit samples fits 64 bits for any page.
  std::vector<std::uint64_t> block_sums;
  std::uint32_t rows_in_block = 0;
  Bytes blocked_row;
  std::uint32_t next_source_row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Horizontally scaled blocked rows, kept in a ring of as many rows as one
  // output row needs; blocked row r lives in slot r % ring_rows.
  std::uint32_t ring_rows = 0;
  std::vector<float> ring;
  std::vector<float> sum;
  std::uint32_t next_blocked_row = 0;
  std::uint32_t next_output_row = 0;
  RgbImage out;

  void push_blocked_row(const std::uint8_t* row);
  void add_to_blocks(const std::uint8_t* row);
  void finish_block();
};

// Scales one row of the blocked source into the ring and makes every output
// row that it completes.
void RowResampler::Plan::push_blocked_row(const std::uint8_t* row) {
  Plan& p = *this;
  const std::uint32_t r = p.next_blocked_row++;
  // A row above every output row still to come weighs in none of them.
  if (p.next_output_row == p.height || r < p.rows.first[p.next_output_row]) return;
  const std::size_t row_values = std::size_t{p.width} * 3;
  float* slot = p.ring.data() + row_values * (r % p.ring_rows);
  for (std::uint32_t x = 0; x < p.width; ++x) {
    const float* weight = p.columns.weights.data() + p.columns.offset[x];
    const std::uint8_t* pixel = row + std::size_t{p.columns.first[x]} * 3;
    float red = 0;
    float green = 0;
    float blue = 0;
    for (std::uint32_t t = 0; t < p.columns.count[x]; ++t, pixel += 3) {
      red += weight[t] * static_cast<float>(pixel[0]);
      green += weight[t] * static_cast<float>(pixel[1]);
      blue += weight[t] * static_cast<float>(pixel[2]);
    }
    float* value = slot + std::size_t{x} * 3;
    value[0] = red;
    value[1] = green;
    value[2] = blue;
  }
  // Every output row whose last source row has now arrived; the source rows
  // an output row needs never start before those of the row above it.
  while (p.next_output_row < p.height) {
    const std::uint32_t y = p.next_output_row;
    const std::uint32_t first = p.rows.first[y];
    if (first + p.rows.count[y] - 1 > r) break;
    std::fill(p.sum.begin(), p.sum.end(), 0.0f);
    const float* weight = p.rows.weights.data() + p.rows.offset[y];
    for (std::uint32_t t = 0; t < p.rows.count[y]; ++t) {
      const float* scaled = p.ring.data() + row_values * ((first + t) % p.ring_rows);
      const float w = weight[t];
      for (std::size_t v = 0; v < row_values; ++v) p.sum[v] += w * scaled[v];
    }
    std::uint8_t* target = p.out.pixels.data() + row_values * y;
    for (std::size_t v = 0; v < row_values; ++v) target[v] = to_sample(p.sum[v]);
    ++p.next_output_row;
  }
}

// Adds one source row into the sums of its blocks.
void RowResampler::Plan::add_to_blocks(const std::uint8_t* row) {
  Plan& p = *this;
  std::uint64_t* sums = p.block_sums.data();
  for (std::uint32_t begin = 0; begin < p.source_width; begin += p.block_x, sums += 3) {
    const std::uint32_t end = std::min(p.source_width, begin + p.block_x);
    for (const std::uint8_t* pixel = row + std::size_t{begin} * 3;
         pixel != row + std::size_t{end} * 3; pixel += 3) {
      sums[0] += pixel[0];
      sums[1] += pixel[1];
      sums[2] += pixel[2];
    }
  }
  ++p.rows_in_block;
}

// The blocked row made of the block sums, each block's mean rounded.
void RowResampler::Plan::finish_block() {
  Plan& p = *this;
  for (std::uint32_t bx = 0; bx < p.blocked_width; ++bx) {
    const std::uint32_t begin = bx * p.block_x;
    const std::uint32_t end = std::min(p.source_width, begin + p.block_x);
    const std::uint64_t count = std::uint64_t{end - begin} * p.rows_in_block;
    for (std::uint32_t c = 0; c < 3; ++c) {
      const std::uint64_t total = p.block_sums[std::size_t{bx} * 3 + c];
      p.blocked_row[std::size_t{bx} * 3 + c] =
          static_cast<std::uint8_t>((total + count / 2) / count);
    }
  }
  std::fill(p.block_sums.begin(), p.block_sums.end(), 0u);
  p.rows_in_block = 0;
  push_blocked_row(p.blocked_row.data());
}

RowResampler::RowResampler(std::unique_ptr<Plan> plan) : plan_(std::move(plan)) {}
RowResampler::RowResampler(RowResampler&&) noexcept = default;
RowResampler::~RowResampler() = default;

Status check_resample_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return Err("resize: the target size must not be 0");
  if (width > kMaxJpegSide || height > kMaxJpegSide) {
    return Err("resize: " + std::to_string(width) + "x" + std::to_string(height) +
               " is too large to make (at most " + std::to_string(kMaxJpegSide) +
               " pixels a side)");
  }
  if (std::uint64_t{width} * height > kMaxDecodedBytes / 3) {
    return Err("resize: " + std::to_string(width) + "x" + std::to_string(height) +
               " is too large to make");
  }
  return {};
}

Result<RowResampler> RowResampler::create(std::uint32_t source_width, std::uint32_t source_height,
                                          std::uint32_t width, std::uint32_t height,
                                          ResampleFilter filter) {
  if (Status size = check_resample_size(width, height); !size) return std::move(size).take_error();
  if (source_width == 0 || source_height == 0) return Err("resize: the source image is empty");
  auto plan = std::make_unique<Plan>();
  plan->source_width = source_width;
  plan->source_height = source_height;
  plan->block_x = block_size(source_width, width, filter);
  plan->block_y = block_size(source_height, height, filter);
  plan->blocked_width = blocks_of(source_width, plan->block_x);
  plan->blocked_height = blocks_of(source_height, plan->block_y);
  if (plan->block_x > 1 || plan->block_y > 1) {
    plan->block_sums.resize(std::size_t{plan->blocked_width} * 3);
    plan->blocked_row.resize(std::size_t{plan->blocked_width} * 3);
  }
  plan->columns = axis_weights(plan->blocked_width, width, filter,
                               static_cast<double>(source_width) / plan->block_x);
  plan->rows = axis_weights(plan->blocked_height, height, filter,
                            static_cast<double>(source_height) / plan->block_y);
  plan->width = width;
  plan->height = height;
  const std::size_t row_values = std::size_t{width} * 3;
  plan->ring_rows = plan->rows.max_count;
  plan->ring.resize(row_values * plan->ring_rows);
  plan->sum.resize(row_values);
  plan->out = RgbImage{width, height, Bytes(row_values * height)};
  return RowResampler(std::move(plan));
}

void RowResampler::push_row(const std::uint8_t* row) {
  Plan& p = *plan_;
  if (p.next_source_row >= p.source_height) return;
  ++p.next_source_row;
  if (p.block_sums.empty()) {
    p.push_blocked_row(row);
    return;
  }
  p.add_to_blocks(row);
  if (p.rows_in_block == p.block_y || p.next_source_row == p.source_height) p.finish_block();
}

RgbImage RowResampler::take() && { return std::move(plan_->out); }

Result<RgbImage> resample(const RgbImage& source, std::uint32_t width, std::uint32_t height,
                          ResampleFilter filter) {
  auto resampler = RowResampler::create(source.width, source.height, width, height, filter);
  if (!resampler) return std::move(resampler).take_error();
  const std::size_t stride = std::size_t{source.width} * 3;
  for (std::uint32_t r = 0; r < source.height; ++r) {
    resampler->push_row(source.pixels.data() + stride * r);
  }
  return std::move(*resampler).take();
}

}  // namespace kv
