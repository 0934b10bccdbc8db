// Zstandard (method 93) through libzstd. Concatenated frames decode as one.
#include <zstd.h>

#include <memory>

#include "core/sources/archives/zip/codecs.h"
#include "core/sources/archives/zip/stream_decoder.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

struct ContextDeleter {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// Adapts one libzstd decoding context to the StreamStep interface that decode_stream drives. The
// context is borrowed: decode_zstd's unique_ptr owns it and outlives the step.
class ZstdStep final : public StreamStep {
 public:
  explicit ZstdStep(ZSTD_DCtx* context) : context_(context) {}

  Result<StepProgress> step(std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out) override {
    // Both buffers start at position 0, so after the call input.pos and output.pos are exactly the
    // bytes taken from `in` and written to `out` in this one step.
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    const std::size_t ret = ZSTD_decompressStream(context_, &output, &input);
    if (ZSTD_isError(ret) != 0) {
      // Any libzstd error becomes an invalid-archive failure carrying libzstd's own error name.
      return invalid_archive(std::string("corrupt Zstandard data: ") + ZSTD_getErrorName(ret));
    }
    StepProgress progress;
    progress.consumed = input.pos;
    progress.produced = output.pos;
    // 0 means a frame ended and is flushed; more input would be a new frame.
    progress.finished = ret == 0 && input.pos == input.size;
    return progress;
  }

 private:
  ZSTD_DCtx* context_;
};

}  // namespace

Result<Bytes> decode_zstd(std::span<const std::uint8_t> data, std::uint64_t declared,
                          DecodeGrant& grant) {
  // A fresh context per entry, so nothing from an earlier entry carries over; a context that
  // cannot be created is reported as a memory shortage.
  std::unique_ptr<ZSTD_DCtx, ContextDeleter> context(ZSTD_createDCtx());
  if (!context) {
    return unsupported_archive("not enough memory to decode the entry");
  }
  ZstdStep decoder(context.get());
  return decode_stream(decoder, data, declared, grant);
}

}  // namespace kv::zip
