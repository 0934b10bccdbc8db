/*
 * Table-driven tests for read_resize_settings. Each case parses a JSON text and reduces the
 * outcome to one string. If the read succeeds, the test writes the decoded settings back with
 * write_resize_settings. If it fails, the test takes the reader's error text. A successful read is
 * therefore checked through a round trip, so expected JSON is in the writer's key order with the
 * strength printed as a float. A separate test pins what default_resize_settings writes.
 */
#include "core/records/resize_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kv {
namespace {

// One table row: the input text and the single string the outcome must equal, so success and
// failure rows share one shape.
struct SettingsCase {
  const char* json;
  std::string expected;  // compact JSON of the result, or the reason
};

// Builds the full refusal text for a strength from the reader's description of the value. For
// example, floating point `1e39` gives "invalid value: floating point `1e39`, expected ...".
std::string unusable_unsharp(const std::string& found) {
  return "invalid value: " + found +
         ", expected an unsharp strength that is a finite 32-bit float of at most 1000";
}

class ReadResizeSettings : public ::testing::TestWithParam<SettingsCase> {};

// Both branches reduce to one string. A row expecting an error passes only if the read fails with
// exactly that text, and a success row passes only if the rewritten JSON matches byte for byte.
TEST_P(ReadResizeSettings, DecodesOrGivesTheReadersReason) {
  auto settings = read_resize_settings(Json::parse(GetParam().json));
  std::string shown;
  if (settings) {
    JsonWriter writer;
    write_resize_settings(writer, *settings);
    shown = writer.take();
  } else {
    shown = settings.error();
  }
  // The input is streamed on failure so the failing row can be identified.
  EXPECT_EQ(shown, GetParam().expected) << GetParam().json;
}

// Integer 2 comes back as 2.0. An array of four is read positionally. 1000 is accepted and 1001
// refused, so the upper bound is inclusive. 1e38 is a finite float yet is refused for being over
// 1000, and ±1e39 are refused too. Arrays of three and five give different length messages, and a
// top-level null, string or number is refused as not a struct.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadResizeSettings,
    ::testing::Values(
        SettingsCase{
            R"({"auto":false,"shrinkFilter":"box","enlargeFilter":"nearest","unsharp":2})",
            R"({"auto":false,"shrinkFilter":"box","enlargeFilter":"nearest","unsharp":2.0})"},
        // Keys in any order, unknown keys ignored, negative strength kept.
        SettingsCase{R"({"unsharp":-0.5,"x":1,"enlargeFilter":"e","shrinkFilter":"s","auto":true})",
                     R"({"auto":true,"shrinkFilter":"s","enlargeFilter":"e","unsharp":-0.5})"},
        SettingsCase{
            R"([true,"box","mitchell",0.5])",
            R"({"auto":true,"shrinkFilter":"box","enlargeFilter":"mitchell","unsharp":0.5})"},
        // Strengths the resizer cannot use, or the file could not hold, are refused.
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1e39})",
                     unusable_unsharp("floating point `1e39`")},
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":-1e39})",
                     unusable_unsharp("floating point `-1e39`")},
        SettingsCase{R"([true,"a","b",1e38])", unusable_unsharp("floating point `1e38`")},
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1001})",
                     unusable_unsharp("integer `1001`")},
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1000})",
                     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1000.0})"},
        SettingsCase{R"({"shrinkFilter":"a","unsharp":1})", "missing field `auto`"},
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","unsharp":1})",
                     "missing field `enlargeFilter`"},
        SettingsCase{R"({"auto":1,"shrinkFilter":"a","enlargeFilter":"b","unsharp":0})",
                     "invalid type: integer `1`, expected a boolean"},
        SettingsCase{R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":"1"})",
                     R"(invalid type: string "1", expected f32)"},
        SettingsCase{R"([true,"box","mitchell"])",
                     "invalid length 3, expected struct ResizeSettings with 4 elements"},
        SettingsCase{R"([true,"box","mitchell",0.5,1])",
                     "invalid length 5, expected fewer elements in array"},
        SettingsCase{R"([1,"box","mitchell",0.5])",
                     "invalid type: integer `1`, expected a boolean"},
        SettingsCase{"null", "invalid type: null, expected struct ResizeSettings"},
        SettingsCase{R"("lanczos3")",
                     R"(invalid type: string "lanczos3", expected struct ResizeSettings)"},
        SettingsCase{"7", "invalid type: integer `7`, expected struct ResizeSettings"}));

// Pins the defaults through the same writer, so the expected text also fixes the key order auto,
// shrinkFilter, enlargeFilter, unsharp.
TEST(ResizeSettings, Defaults) {
  JsonWriter writer;
  write_resize_settings(writer, default_resize_settings());
  EXPECT_EQ(writer.text(),
            R"({"auto":true,"shrinkFilter":"lanczos3","enlargeFilter":"bicubic","unsharp":0.0})");
}

}  // namespace
}  // namespace kv
