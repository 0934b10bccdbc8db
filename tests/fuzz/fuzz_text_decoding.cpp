// Feeds arbitrary bytes to the text decoder; its result must always be valid
// UTF-8, whatever encoding the detector guesses. The same bytes go to each
// legacy decoder directly too (the detector rarely names some of them), where
// a decoding that refuses errors must, when it succeeds, equal the one that
// replaces them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/utf8.h"
#include "core/sources/text/legacy_decoders.h"
#include "core/sources/text/text_decoding.h"

namespace {

constexpr kv::LegacyDecoder kDecoders[] = {
    kv::LegacyDecoder::kShiftJis, kv::LegacyDecoder::kEucKr,     kv::LegacyDecoder::kBig5,
    kv::LegacyDecoder::kGb18030,  kv::LegacyDecoder::kIso2022Jp, kv::LegacyDecoder::kSingleByte};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = kv::decode_text_bytes(bytes);
  if (!kv::is_valid_utf8(text)) std::abort();
  for (kv::LegacyDecoder decoder : kDecoders) {
    const auto replaced = kv::decode_legacy(decoder, bytes, kv::OnError::kReplace, "IBM866");
    const auto refused = kv::decode_legacy(decoder, bytes, kv::OnError::kRefuse, "IBM866");
    if (!replaced || !kv::is_valid_utf8(*replaced)) std::abort();
    if (refused && *refused != *replaced) std::abort();
  }
  return 0;
}
