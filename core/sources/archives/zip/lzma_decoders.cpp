// LZMA (method 14) and XZ (method 95) through liblzma.
#include <lzma.h>

#include <algorithm>
#include <cstdlib>

#include "core/sources/archives/zip/codecs.h"
#include "core/base/little_endian.h"
#include "core/sources/archives/zip/stream_decoder.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

constexpr std::size_t kLzmaHeaderSize = 4;
constexpr std::size_t kLzmaPropertiesSize = 5;
// XZ streams name their own dictionary size; refuse to let one claim more.
constexpr std::uint64_t kXzMemoryLimit = 512ULL * 1024 * 1024;

class LzmaStep final : public StreamStep {
 public:
  explicit LzmaStep(const char* format) : format_(format) {}
  ~LzmaStep() override { lzma_end(&stream_); }
  LzmaStep(const LzmaStep&) = delete;
  LzmaStep& operator=(const LzmaStep&) = delete;

  lzma_stream* stream() { return &stream_; }

  Result<StepProgress> step(std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out) override {
    stream_.next_in = in.data();
    stream_.avail_in = in.size();
    stream_.next_out = out.data();
    stream_.avail_out = out.size();
    const lzma_ret ret = lzma_code(&stream_, LZMA_RUN);
    StepProgress progress;
    progress.consumed = in.size() - stream_.avail_in;
    progress.produced = out.size() - stream_.avail_out;
    switch (ret) {
      case LZMA_OK:
      case LZMA_BUF_ERROR:  // no progress; the driver tells why
        return progress;
      case LZMA_STREAM_END:
        progress.finished = true;
        return progress;
      case LZMA_MEM_ERROR:
        return unsupported_archive("not enough memory to decode the entry");
      case LZMA_MEMLIMIT_ERROR:
        return unsupported_archive(std::string(format_) + " dictionary is too large");
      default:
        return invalid_archive(std::string("corrupt ") + format_ + " data");
    }
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  const char* format_;
};

Error lzma_setup_error(lzma_ret ret, const char* format) {
  if (ret == LZMA_MEM_ERROR) {
    return unsupported_archive("not enough memory to decode the entry");
  }
  return invalid_archive(std::string("corrupt ") + format + " data");
}

}  // namespace

Result<Bytes> decode_lzma(std::span<const std::uint8_t> data, std::uint64_t declared,
                          bool end_marker, DecodeGrant& grant) {
  if (data.size() < kLzmaHeaderSize + kLzmaPropertiesSize ||
      load_u16(data, 2) != kLzmaPropertiesSize) {
    return invalid_archive("corrupt LZMA header");
  }
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_ret decoded_properties = lzma_properties_decode(
      &filters[0], nullptr, data.data() + kLzmaHeaderSize, kLzmaPropertiesSize);
  if (decoded_properties != LZMA_OK) {
    return lzma_setup_error(decoded_properties, "LZMA");
  }
  // liblzma allocates the whole dictionary up front; no match can reach
  // further back than the entry is long, so a larger claim is cut down.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  options->dict_size = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(declared, LZMA_DICT_SIZE_MIN,
                                std::max<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
  // The size is known from the directory; flag bit 1 says the stream may also
  // end with a marker after that many bytes.
  options->ext_size_low = static_cast<std::uint32_t>(declared);
  options->ext_size_high = static_cast<std::uint32_t>(declared >> 32);
  options->ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;

  LzmaStep decoder("LZMA");
  const lzma_ret started = lzma_raw_decoder(decoder.stream(), filters);
  std::free(options);  // liblzma allocated the options with malloc
  if (started != LZMA_OK) {
    return lzma_setup_error(started, "LZMA");
  }
  return decode_stream(decoder, data.subspan(kLzmaHeaderSize + kLzmaPropertiesSize), declared,
                       grant);
}

Result<Bytes> decode_xz(std::span<const std::uint8_t> data, std::uint64_t declared,
                        DecodeGrant& grant) {
  LzmaStep decoder("XZ");
  const lzma_ret started = lzma_stream_decoder(decoder.stream(), kXzMemoryLimit, 0);
  if (started != LZMA_OK) {
    return lzma_setup_error(started, "XZ");
  }
  return decode_stream(decoder, data, declared, grant);
}

}  // namespace kv::zip
