#include "core/base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

TEST(JsonString, EscapesExactlyQuotesBackslashAndControls) {
  std::string out;
  append_json_string(out, std::string("a\"b\\c/d\n\t\b\f\r\x1b\x01\x7f 漫", 19));
  EXPECT_EQ(out, R"("a\"b\\c/d\n\t\b\f\r\u001b\u0001)"
                 "\x7f 漫\"");
}

TEST(JsonString, NulIsEscaped) {
  std::string out;
  append_json_string(out, std::string_view("\0", 1));
  EXPECT_EQ(out, R"("\u0000")");
}

struct FloatCase {
  float value;
  const char* text;
};

class FormatF32 : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatF32, ShortestTextThatReadsBack) {
  EXPECT_EQ(format_f32(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatF32,
    ::testing::Values(FloatCase{0.0f, "0.0"}, FloatCase{1.0f, "1.0"}, FloatCase{2.0f, "2.0"},
                      FloatCase{0.5f, "0.5"}, FloatCase{0.1f, "0.1"}, FloatCase{1.5f, "1.5"},
                      FloatCase{-2.25f, "-2.25"}, FloatCase{100.0f, "100.0"},
                      FloatCase{123456.7f, "123456.7"}, FloatCase{0.001f, "0.001"},
                      FloatCase{1e-7f, "1e-7"}, FloatCase{1e20f, "1e20"},
                      FloatCase{3.4028235e38f, "3.4028235e38"},
                      FloatCase{std::numeric_limits<float>::infinity(), "null"},
                      FloatCase{-std::numeric_limits<float>::infinity(), "null"},
                      FloatCase{std::numeric_limits<float>::quiet_NaN(), "null"}));

TEST(FormatF32, ReadsBackAsTheSameFloat) {
  for (float v : {0.3f, 1.0f / 3.0f, 2.7182817f, 1e-30f, 6.02e23f, 16777216.0f}) {
    EXPECT_EQ(std::stof(format_f32(v)), v) << format_f32(v);
  }
}

TEST(JsonWriter, CompactLayout) {
  JsonWriter w;
  w.begin_object().key("count").uint(3).key("dir").string("/a b").key("none").null();
  w.key("list").begin_array().boolean(true).f32(0.0f).begin_object().end_object().end_array();
  w.key("empty").begin_array().end_array().end_object();
  EXPECT_EQ(w.text(), R"({"count":3,"dir":"/a b","none":null,"list":[true,0.0,{}],"empty":[]})");
}

TEST(JsonWriter, PrettyLayoutTwoSpacesNoTrailingBreak) {
  JsonWriter w(JsonLayout::kPretty);
  w.begin_object().key("lastOpened").null().key("positions").begin_object();
  w.key("/a").uint(1).end_object().key("items").begin_array().end_array();
  w.key("nested").begin_array().begin_object().key("id").uint(18446744073709551615u);
  w.end_object().end_array().key("map").begin_object().end_object().end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"lastOpened\": null,\n"
            "  \"positions\": {\n"
            "    \"/a\": 1\n"
            "  },\n"
            "  \"items\": [],\n"
            "  \"nested\": [\n"
            "    {\n"
            "      \"id\": 18446744073709551615\n"
            "    }\n"
            "  ],\n"
            "  \"map\": {}\n"
            "}");
}

TEST(JsonWriter, TopLevelScalarsAndArrays) {
  EXPECT_EQ(JsonWriter().null().text(), "null");
  EXPECT_EQ(JsonWriter().optional_string(std::nullopt).text(), "null");
  EXPECT_EQ(JsonWriter().optional_string("x").text(), R"("x")");
  EXPECT_EQ(JsonWriter(JsonLayout::kPretty).begin_array().end_array().text(), "[]");
  EXPECT_EQ(
      JsonWriter(JsonLayout::kPretty).begin_array().string("a").string("b").end_array().text(),
      "[\n  \"a\",\n  \"b\"\n]");
}

}  // namespace
}  // namespace kv
