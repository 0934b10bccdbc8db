// Deflate through libdeflate, which decodes whole buffers only: the output
// buffer starts at a guess and, each time that proves too small, at least
// doubles (never past the declared size) and is decoded again, so a false
// declared size never sizes the allocation; the decoding done over all tries
// stays within twice the last.
#include <libdeflate.h>

#include <memory>

#include "core/sources/archives/zip/codecs.h"
#include "core/sources/archives/zip/output_buffer.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// No Deflate stream expands by more than this (a 258-byte match in 2 bits).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

}  // namespace

Result<Bytes> decode_deflate(std::span<const std::uint8_t> data, std::uint64_t declared,
                             DecodeGrant& grant) {
  if (declared > (static_cast<std::uint64_t>(data.size()) + 1) * kMaxDeflateRatio) {
    return smaller_than_declared();
  }
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) {
    return unsupported_archive("not enough memory to decode the entry");
  }
  OutputBuffer out(declared, data.size(), grant);
  Status started = out.start();
  if (!started.ok()) {
    return std::move(started).take_error();
  }
  for (;;) {
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(
        decompressor.get(), data.data(), data.size(), out.data(), out.capacity(), &produced);
    if (result == LIBDEFLATE_SUCCESS) {
      return std::move(out).finish(produced);
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
      return invalid_archive("corrupt deflate data");
    }
    if (out.capacity() == declared) {
      return larger_than_declared();
    }
    Status room = out.make_room(0, out.capacity() + 1);
    if (!room.ok()) {
      return std::move(room).take_error();
    }
  }
}

}  // namespace kv::zip
