#include "core/sources/archives/zip/inflate64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::zip {
namespace {

// Streams too small for a fixture, written bit by bit (least significant
// bit first; block header: final flag, then two type bits).
TEST(Inflate64, MalformedStreamsFail) {
  const struct {
    std::vector<std::uint8_t> stream;
    std::uint64_t declared;
    const char* message;
  } cases[] = {
      {{0x07}, 0, "invalid Zip archive: corrupt Deflate64 data: invalid block type"},
      {{0x01, 0x01, 0x00, 0x00, 0x00},
       1,
       "invalid Zip archive: corrupt Deflate64 data: stored block length does not match its "
       "complement"},
      // Fixed block: a match of 3 at distance 1 before any byte was written.
      {{0x03, 0x02, 0x00},
       3,
       "invalid Zip archive: corrupt Deflate64 data: distance reaches before the start of the "
       "data"},
      // Fixed block holding only its end code: no bytes where one was declared.
      {{0x03, 0x00}, 1, "invalid Zip archive: entry data is smaller than its declared size"},
      // A stored block of 5 bytes with only 2 present.
      {{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'},
       5,
       "invalid Zip archive: compressed data ends early"},
      // A block that is not final, then nothing.
      {{0x02}, 0, "invalid Zip archive: compressed data ends early"},
      {{}, 0, "invalid Zip archive: compressed data ends early"},
  };
  for (const auto& c : cases) {
    DecodeBudget budget(kDecodeBudgetBytes);
    DecodeGrant grant = budget.reserve(0);
    auto out = inflate64(c.stream, c.declared, grant);
    ASSERT_FALSE(out.ok()) << c.message;
    EXPECT_EQ(out.error(), c.message);
  }
}

TEST(Inflate64, EmptyStoredBlocksBeforeAnyOutput) {
  const struct {
    std::vector<std::uint8_t> stream;
    std::uint64_t declared;
    std::string expected;
  } cases[] = {
      // One final empty stored block: nothing to write into yet.
      {{0x01, 0x00, 0x00, 0xFF, 0xFF}, 0, ""},
      // Two empty ones, then a final one holding "a".
      {{0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x01, 0x00, 0xFE, 0xFF,
        'a'},
       1,
       "a"},
  };
  for (const auto& c : cases) {
    DecodeBudget budget(kDecodeBudgetBytes);
    DecodeGrant grant = budget.reserve(0);
    auto out = inflate64(c.stream, c.declared, grant);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(std::string(out->begin(), out->end()), c.expected);
  }
}

TEST(Inflate64, StoredBlockThenEmptyFixedBlock) {
  // Not final stored "abc", then a final fixed block with only its end code.
  const std::vector<std::uint8_t> stream = {0x00, 0x03, 0x00, 0xFC, 0xFF,
                                            'a',  'b',  'c',  0x03, 0x00};
  DecodeBudget budget(kDecodeBudgetBytes);
  DecodeGrant grant = budget.reserve(0);
  auto out = inflate64(stream, 3, grant);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(std::string(out->begin(), out->end()), "abc");
}

}  // namespace
}  // namespace kv::zip
