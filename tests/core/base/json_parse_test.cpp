#include "core/base/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// `levels` arrays inside each other, the innermost holding `inner`.
std::string nested_arrays(int levels, const std::string& inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(ParseJson, AcceptsValidTextUpToTheDepthLimit) {
  EXPECT_EQ(parse_json(R"({"index":3,"a":[1,{"b":null}]})"),
            Json::parse(R"({"index":3,"a":[1,{"b":null}]})"));
  EXPECT_EQ(parse_json("\"x\""), Json("x"));

  auto deepest = parse_json(nested_arrays(kMaxJsonDepth, "7"));
  ASSERT_TRUE(deepest.has_value());
  const Json* value = &*deepest;
  for (int level = 0; level < kMaxJsonDepth; ++level) value = &value->at(0);
  EXPECT_EQ(*value, Json(7));

  // Many siblings are no nesting: only depth counts.
  std::string wide = "[";
  for (int i = 0; i < 10000; ++i) wide += "[],";
  wide += "{}]";
  EXPECT_TRUE(parse_json(wide).has_value());
}

TEST(ParseJson, RefusesInvalidOrTooDeepText) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string objects_too_deep = [] {
    std::string text;
    for (int i = 0; i <= kMaxJsonDepth; ++i) text += R"({"a":)";
    text += "1";
    text += std::string(kMaxJsonDepth + 1, '}');
    return text;
  }();
  for (const Case& c : {
           Case{"empty", ""},
           Case{"cut short", R"({"index":)"},
           Case{"trailing text", "{} x"},
           Case{"one level too deep", nested_arrays(kMaxJsonDepth + 1)},
           Case{"objects one level too deep", objects_too_deep},
           Case{"a deep member before a valid one",
                R"({"a":)" + nested_arrays(80000) + R"(,"b":1})"},
           Case{"deep and never closed", std::string(200000, '[')},
       }) {
    EXPECT_FALSE(parse_json(c.text).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace kv
