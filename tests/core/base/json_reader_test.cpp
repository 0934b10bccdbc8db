#include "core/base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

TEST(DescribeJsonValue, NamesTheTypeAndValue) {
  EXPECT_EQ(describe_json_value(Json::parse("null")), "null");
  EXPECT_EQ(describe_json_value(Json::parse("true")), "boolean `true`");
  EXPECT_EQ(describe_json_value(Json::parse("7")), "integer `7`");
  EXPECT_EQ(describe_json_value(Json::parse("-1")), "integer `-1`");
  EXPECT_EQ(describe_json_value(Json::parse("3.0")), "floating point `3.0`");
  EXPECT_EQ(describe_json_value(Json::parse("1e2")), "floating point `100.0`");
  EXPECT_EQ(describe_json_value(Json::parse(R"("a\"b")")), R"(string "a\"b")");
  EXPECT_EQ(describe_json_value(Json::parse("[1]")), "sequence");
  EXPECT_EQ(describe_json_value(Json::parse("{}")), "map");
}

TEST(ReadJsonF32, RoundsToNearestAndOverflowsToInfinity) {
  EXPECT_EQ(*read_json_f32(Json::parse("2")), 2.0f);
  EXPECT_EQ(*read_json_f32(Json::parse("-0.5")), -0.5f);
  EXPECT_TRUE(std::isinf(*read_json_f32(Json::parse("1e39"))));
  EXPECT_TRUE(std::isinf(*read_json_f32(Json::parse("-1e39"))));
  EXPECT_EQ(*read_json_f32(Json::parse("3.4028235e38")), 3.4028235e38f);
  EXPECT_EQ(read_json_f32(Json::parse(R"("1")")).error(),
            R"(invalid type: string "1", expected f32)");
}

}  // namespace
}  // namespace kv
