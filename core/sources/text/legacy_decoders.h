// Decoders for the legacy encodings that follow the web's decoder algorithms
// byte for byte: which bytes make a pair, which become U+FFFD, and which are
// read again after an error (an ASCII byte after a lead that does not pair
// with it is kept). Control bytes always decode as themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

enum class LegacyDecoder { kShiftJis, kEucKr, kBig5, kGb18030, kIso2022Jp, kSingleByte };

enum class OnError { kReplace, kRefuse };

// `bytes` as UTF-8 text. Each error becomes U+FFFD, or with kRefuse ends the
// decoding with nothing. `single_byte_icu_name` names the ICU converter whose
// upper half (bytes 0x80 to 0xFF) a kSingleByte decoder uses; the others
// ignore it.
std::optional<std::string> decode_legacy(LegacyDecoder decoder, std::string_view bytes,
                                         OnError on_error,
                                         const char* single_byte_icu_name = nullptr);

}  // namespace kv
