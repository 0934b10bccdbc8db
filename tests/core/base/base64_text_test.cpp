#include "core/base/base64_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

struct Base64Case {
  const char* text;
  const char* expected;  // the decoded bytes as text, or the reason after "! "
};

class Base64Text : public ::testing::TestWithParam<Base64Case> {};

std::string decoded_or_reason(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) return "! " + bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

TEST_P(Base64Text, DecodesOrExplains) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(decoded_or_reason(c.text), c.expected) << c.text;
  auto size = base64_decoded_size(c.text);
  if (size) EXPECT_EQ(*size, std::string_view(c.expected).size()) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Base64Text,
    ::testing::Values(
        // The test vectors of the standard alphabet, every padding length.
        Base64Case{"", ""}, Base64Case{"Zg==", "f"}, Base64Case{"Zm8=", "fo"},
        Base64Case{"Zm9v", "foo"}, Base64Case{"Zm9vYg==", "foob"}, Base64Case{"Zm9vYmE=", "fooba"},
        Base64Case{"Zm9vYmFy", "foobar"}, Base64Case{"+/+/", "\xfb\xff\xbf"},
        Base64Case{"Zm9", "! a string of 3 characters, not a multiple of 4"},
        Base64Case{"Zm9vY", "! a string of 5 characters, not a multiple of 4"},
        Base64Case{"Zm9vYg==\n", "! a string of 9 characters, not a multiple of 4"},
        Base64Case{"Zm 9", "! a string with a character outside Base64 at offset 2"},
        Base64Case{"Zm9-", "! a string with a character outside Base64 at offset 3"},
        Base64Case{"Zm9_YmFy", "! a string with a character outside Base64 at offset 3"},
        // Padding only closes the last group.
        Base64Case{"Zg==Zm8=", "! a string with a character outside Base64 at offset 2"},
        Base64Case{"Z===", "! a string with a character outside Base64 at offset 1"},
        Base64Case{"====", "! a string with a character outside Base64 at offset 0"},
        Base64Case{"\xc3\xa9Zg", "! a string with a character outside Base64 at offset 0"}));

}  // namespace
}  // namespace kv
