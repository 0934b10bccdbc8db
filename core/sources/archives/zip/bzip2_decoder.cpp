// bzip2 (method 12) through libbz2.
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "core/sources/archives/zip/codecs.h"
#include "core/sources/archives/zip/stream_decoder.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// Wraps one libbz2 decompression stream for decode_stream. start must succeed before step is
// called, and the destructor ends the stream only if it did.
class Bzip2Step final : public StreamStep {
 public:
  Bzip2Step() = default;
  ~Bzip2Step() override {
    if (started_) {
      BZ2_bzDecompressEnd(&stream_);
    }
  }
  Bzip2Step(const Bzip2Step&) = delete;
  Bzip2Step& operator=(const Bzip2Step&) = delete;

  Status start() {
    // Verbosity 0 and small 0 select silent decoding with the regular algorithm rather than the
    // reduced-memory one.
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) {
      return unsupported_archive("not enough memory to decode the entry");
    }
    started_ = true;
    return {};
  }

  Result<StepProgress> step(std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out) override {
    // libbz2 counts in unsigned int; larger spans go through in slices.
    const auto in_size = static_cast<unsigned>(std::min<std::size_t>(in.size(), UINT_MAX));
    const auto out_size = static_cast<unsigned>(std::min<std::size_t>(out.size(), UINT_MAX));
    // libbz2 never writes through next_in; its interface just lacks const.
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    stream_.avail_in = in_size;
    stream_.next_out = reinterpret_cast<char*>(out.data());
    stream_.avail_out = out_size;
    const int ret = BZ2_bzDecompress(&stream_);
    StepProgress progress;
    // The counts come from how far libbz2 moved avail_in and avail_out: offered 100 input bytes
    // with 40 left over, 60 were consumed.
    progress.consumed = in_size - stream_.avail_in;
    progress.produced = out_size - stream_.avail_out;
    if (ret == BZ_OK) {
      return progress;
    }
    if (ret == BZ_STREAM_END) {
      progress.finished = true;
      return progress;
    }
    // Running out of memory is reported as an unsupported archive rather than as damaged data.
    if (ret == BZ_MEM_ERROR) {
      return unsupported_archive("not enough memory to decode the entry");
    }
    return invalid_archive("corrupt bzip2 data");
  }

 private:
  // Zero-initialised so that bzalloc, bzfree and opaque are null, which makes libbz2 use its
  // default allocator.
  bz_stream stream_{};
  bool started_ = false;
};

}  // namespace

// Each entry gets a fresh stream, started before decode_stream sees it.
Result<Bytes> decode_bzip2(std::span<const std::uint8_t> data, std::uint64_t declared,
                           DecodeGrant& grant) {
  Bzip2Step decoder;
  Status started = decoder.start();
  if (!started.ok()) {
    return std::move(started).take_error();
  }
  return decode_stream(decoder, data, declared, grant);
}

}  // namespace kv::zip
