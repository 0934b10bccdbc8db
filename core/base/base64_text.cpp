#include "core/base/base64_text.h"

#include <array>
#include <cstdint>
#include <string>

namespace kv {

namespace {

constexpr std::uint8_t kNotBase64 = 0xff;

constexpr std::array<std::uint8_t, 256> kDigitOf = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotBase64);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

std::uint8_t digit_of(char c) { return kDigitOf[static_cast<unsigned char>(c)]; }

// Padding is one or two "=" closing the last group.
std::size_t padding_of(std::string_view text) {
  if (text.ends_with("==")) return 2;
  return text.ends_with('=') ? 1 : 0;
}

}  // namespace

Result<std::size_t> base64_decoded_size(std::string_view text) {
  if (text.size() % 4 != 0) {
    return Err("a string of " + std::to_string(text.size()) + " characters, not a multiple of 4");
  }
  const std::size_t digits = text.size() - padding_of(text);
  for (std::size_t i = 0; i < digits; ++i) {
    if (digit_of(text[i]) == kNotBase64) {
      return Err("a string with a character outside Base64 at offset " + std::to_string(i));
    }
  }
  return text.size() / 4 * 3 - padding_of(text);
}

Result<Bytes> decode_base64(std::string_view text) {
  auto size = base64_decoded_size(text);
  if (!size) return std::move(size).take_error();
  Bytes bytes;
  bytes.reserve(*size);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text.substr(0, text.size() - padding_of(text))) {
    bits = (bits << 6) | digit_of(c);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  return bytes;
}

}  // namespace kv
