/*
 * Maps a Zip method number to its decoder. is_supported_method also accepts stored entries, but
 * decode_entry_data has no stored case and returns the not-supported error for it. Stored entries
 * must therefore be handled before this is called.
 */
#include "core/sources/archives/zip/codecs.h"

#include "core/sources/archives/zip/inflate64.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// General-purpose bit 1, passed on to tell the LZMA decoder that the stream ends with an end
// marker.
constexpr std::uint16_t kEndMarkerFlag = 0x0002;

}  // namespace

bool is_supported_method(std::uint16_t method) {
  switch (method) {
    case kStored:
    case kDeflate:
    case kDeflate64:
    case kBzip2:
    case kLzma:
    case kZstandard:
    case kXz:
      return true;
    default:
      return false;
  }
}

Result<Bytes> decode_entry_data(std::uint16_t method, std::uint16_t flags,
                                std::span<const std::uint8_t> data, std::uint64_t declared,
                                DecodeGrant& grant) {
  switch (method) {
    case kDeflate:
      return decode_deflate(data, declared, grant);
    case kDeflate64:
      return inflate64(data, declared, grant);
    case kBzip2:
      return decode_bzip2(data, declared, grant);
    case kLzma:
      return decode_lzma(data, declared, (flags & kEndMarkerFlag) != 0, grant);
    case kZstandard:
      return decode_zstd(data, declared, grant);
    case kXz:
      return decode_xz(data, declared, grant);
    default:
      return unsupported_archive(kMethodNotSupported);
  }
}

}  // namespace kv::zip
