#include "core/sources/archives/zip/output_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/sources/archives/decode_budget.h"
#include "core/sources/archives/zip/codecs.h"

namespace kv::zip {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Output past the first guess at least doubles the buffer each time, never
// past the declared size, and the budget share follows the buffer's size.
TEST(ZipOutputBuffer, GrowsGeometricallyUpToTheDeclaredSizeWithItsShare) {
  constexpr std::size_t kDeclared = 3 * kMiB;
  DecodeBudget budget(kDecodeBudgetBytes);
  DecodeGrant grant = budget.reserve(0);
  OutputBuffer out(kDeclared, 1000, grant);
  ASSERT_TRUE(out.start().ok());
  ASSERT_LT(out.capacity(), kDeclared);
  std::vector<std::size_t> capacities{out.capacity()};
  while (out.capacity() < kDeclared) {
    ASSERT_TRUE(out.make_room(out.capacity(), 1).ok());
    EXPECT_GE(out.capacity(), std::min(kDeclared, capacities.back() * 2));
    EXPECT_EQ(grant.bytes(), out.capacity());
    capacities.push_back(out.capacity());
  }
  EXPECT_EQ(capacities.back(), kDeclared);
  EXPECT_EQ(budget.in_use(), kDeclared);
  EXPECT_FALSE(out.make_room(kDeclared, 1).ok());
  auto bytes = std::move(out).finish(kDeclared);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), kDeclared);
}

// A raw Deflate stream in one fixed-code block: `zeros` zero bytes, as one
// literal and then matches of 227 at distance 1 (codes valid in Deflate and
// Deflate64 alike), about a hundredth of the output's size.
std::vector<std::uint8_t> zeros_stream(std::size_t zeros) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int length) {  // least significant bit first
    for (int i = 0; i < length; ++i) {
      bits |= ((value >> i) & 1U) << count;
      if (++count == 8) {
        out.push_back(static_cast<std::uint8_t>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  auto code = [&](std::uint32_t value, int length) {  // Huffman codes go most significant first
    for (int i = length - 1; i >= 0; --i) put((value >> i) & 1U, 1);
  };
  put(1, 1);      // final block
  put(1, 2);      // fixed codes
  code(0x30, 8);  // literal 0
  std::size_t written = 1;
  for (; written + 227 <= zeros; written += 227) {
    code(0xC4, 8);  // length symbol 284, base 227
    put(0, 5);      // its extra bits
    code(0, 5);     // distance symbol 0: distance 1
  }
  for (; written < zeros; ++written) code(0x30, 8);
  code(0, 7);  // end of block
  if (count > 0) out.push_back(static_cast<std::uint8_t>(bits));
  return out;
}

// A header may claim far more than its data holds: the decoder's share of the
// budget grows with what it actually produced and never reaches the claim,
// and the entry fails with the size error. A true claim decodes whole.
TEST(ZipOutputBuffer, ALyingDeclaredSizeNeverHoldsItsClaimInTheBudget) {
  constexpr std::size_t kProduced = 8 * kMiB;
  const std::vector<std::uint8_t> stream = zeros_stream(kProduced);
  struct Case {
    const char* label;
    std::uint16_t method;
    std::uint64_t declared;
  };
  for (const Case& c :
       {Case{"deflate, lying", kDeflate, 64 * kMiB},
        Case{"deflate64, lying", kDeflate64, 64 * kMiB}, Case{"deflate, true", kDeflate, kProduced},
        Case{"deflate64, true", kDeflate64, kProduced}}) {
    DecodeBudget budget(kDecodeBudgetBytes);
    DecodeGrant grant = budget.reserve(0);
    auto bytes = decode_entry_data(c.method, 0, stream, c.declared, grant);
    EXPECT_LE(grant.bytes(), 2 * kProduced) << c.label;
    EXPECT_GE(grant.bytes(), kProduced) << c.label;
    if (c.declared == kProduced) {
      ASSERT_TRUE(bytes.ok()) << c.label << ": " << bytes.error();
      EXPECT_EQ(*bytes, Bytes(kProduced, 0)) << c.label;
    } else {
      ASSERT_FALSE(bytes.ok()) << c.label;
      EXPECT_EQ(bytes.error(), "invalid Zip archive: entry data is smaller than its declared size")
          << c.label;
    }
  }
}

}  // namespace
}  // namespace kv::zip
