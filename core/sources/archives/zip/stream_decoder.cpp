/*
 * Runs a StreamStep in a loop, feeding it the unread tail of the compressed data and the free tail
 * of an OutputBuffer until it reports the stream finished. Each time the buffer fills, room for
 * one more byte is asked, and make_room enlarges it by doubling or more, up to the declared size.
 */
#include "core/sources/archives/zip/stream_decoder.h"

#include "core/sources/archives/zip/output_buffer.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {

Result<Bytes> decode_stream(StreamStep& decoder, std::span<const std::uint8_t> in,
                            std::uint64_t declared, DecodeGrant& grant) {
  OutputBuffer out(declared, in.size(), grant);
  Status started = out.start();
  if (!started.ok()) {
    return std::move(started).take_error();
  }
  std::size_t consumed = 0;
  std::size_t used = 0;
  // Once the declared size is reached the decoder writes into this spare
  // byte, so that a stream longer than declared is caught, not cut.
  std::uint8_t spare = 0;
  for (;;) {
    // Growth is asked only below the declared size; at the declared size the buffer stays full and
    // the spare byte becomes the target.
    if (used == out.capacity() && used < declared) {
      Status room = out.make_room(used, 1);
      if (!room.ok()) {
        return std::move(room).take_error();
      }
    }
    const bool full = used == out.capacity();
    const std::span<std::uint8_t> dest =
        full ? std::span<std::uint8_t>(&spare, 1)
             : std::span<std::uint8_t>(out.data() + used, out.capacity() - used);
    auto progress = decoder.step(in.subspan(consumed), dest);
    if (!progress.ok()) {
      return std::move(progress).take_error();
    }
    if (full && progress->produced > 0) {
      return larger_than_declared();
    }
    consumed += progress->consumed;
    used += progress->produced;
    if (progress->finished) {
      break;
    }
    // No progress at all means the input ran out, or the decoder is stuck on data it cannot
    // decode.
    if (progress->consumed == 0 && progress->produced == 0) {
      return invalid_archive(consumed == in.size() ? "compressed data ends early"
                                                   : "compressed data cannot be decoded");
    }
  }
  return std::move(out).finish(used);
}

}  // namespace kv::zip
