#include "core/sources/text/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

struct WideCase {
  std::wstring wide;
  std::string utf8;
};

class WideToUtf8 : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideToUtf8, ConvertsAndReplacesWhatIsNoCodePoint) {
  EXPECT_EQ(wide_to_utf8(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideToUtf8,
    ::testing::Values(
        WideCase{L"", ""}, WideCase{L"page/01.jpg", "page/01.jpg"},
        WideCase{L"\u672c\u6587", "本文"},
        WideCase{std::wstring{static_cast<wchar_t>(0x1F600)}, "\U0001F600"},
        // A UTF-16 pair as two units is joined into one code point.
        WideCase{std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
                 "\U0001F600"},
        WideCase{std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}, "a\uFFFDb"},
        WideCase{std::wstring{L'a', static_cast<wchar_t>(0xDC00)}, "a\uFFFD"},
        WideCase{std::wstring{static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0xD800)},
                 "\uFFFD\uFFFD"},
        WideCase{std::wstring{static_cast<wchar_t>(0x110000)}, "\uFFFD"},
        WideCase{std::wstring{static_cast<wchar_t>(-1)}, "\uFFFD"}));

TEST(Utf8ToWide, RoundTripsValidText) {
  for (const std::string text :
       {"", "plain", "本 棚/ページ", "\U0001F600 x", "\u00e9\u07ff\u0800"}) {
    EXPECT_EQ(wide_to_utf8(utf8_to_wide(text)), text) << text;
  }
  EXPECT_EQ(utf8_to_wide("\U0001F600"), std::wstring{static_cast<wchar_t>(0x1F600)});
}

}  // namespace
}  // namespace kv
