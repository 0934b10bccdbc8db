#include "core/base/utf8.h"

#include <gtest/gtest.h>

#include "core/base/path_text.h"

namespace kv {
namespace {

struct RepairCase {
  std::string input;
  std::string expected;
};

class RepairUtf8 : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairUtf8, OneReplacementPerMaximalSubpart) {
  EXPECT_EQ(repair_utf8(GetParam().input), GetParam().expected);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairUtf8,
    ::testing::Values(RepairCase{"plain", "plain"}, RepairCase{"漫画", "漫画"},
                      RepairCase{"a\xFF"
                                 "b",
                                 "a" + kFffd + "b"},
                      // A truncated three-byte sequence is one subpart.
                      RepairCase{"\xE6\xBC"
                                 "x",
                                 kFffd + "x"},
                      // Surrogates encoded in UTF-8 are three separate errors.
                      RepairCase{"\xED\xA0\x80", kFffd + kFffd + kFffd},
                      // Overlong forms.
                      RepairCase{"\xC0\xAF", kFffd + kFffd}, RepairCase{"\xF0\x9F\x98", kFffd},
                      RepairCase{"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
                      RepairCase{"\x80\x80", kFffd + kFffd}));

TEST(PathText, ReplacesInvalidBytesInPaths) {
  EXPECT_EQ(path_text("/books/\xFF.zip"), "/books/" + kFffd + ".zip");
  EXPECT_EQ(file_name_text("/books/巻1.cbz"), "巻1.cbz");
  EXPECT_EQ(file_name_text("/"), "");
}

}  // namespace
}  // namespace kv
