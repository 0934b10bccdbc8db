#include "core/base/json_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/base/json_reader.h"

namespace kv {
namespace {

constexpr std::size_t kDeep = 1000;

struct Case {
  std::string_view name;
  std::string text;
  bool valid;
};

// Each case is checked against the strict parser too, so the table cannot
// drift from what it accepts.
const Case kCases[] = {
    {"object", R"({"a":[1,-2.5e+3,true,false,null],"b":{}})", true},
    {"scalar alone", "\"x\"", true},
    {"number alone", "0", true},
    {"white space around", " \t\r\n[ ] \n", true},
    {"exponent forms", "[1E5,1e-5,0.0,-0,10]", true},
    {"every escape", R"("\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00")", true},
    {"UTF-8 of two, three and four bytes", "\"\xC3\xA9 \xE3\x81\x82 \xF0\x9F\x98\x80\"", true},
    {"UTF-8 at the edges of its ranges",
     "\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 "
     "\xF4\x8F\xBF\xBF\"",
     true},
    {"repeated keys are syntax", R"({"a":1,"a":2})", true},
    {"empty", "", false},
    {"white space only", " \n", false},
    {"last brace missing", R"({"a":[1,2])", false},
    {"unclosed string", "\"abc", false},
    {"trailing comma in array", "[1,]", false},
    {"trailing comma in object", R"({"a":1,})", false},
    {"text after the value", "{} x", false},
    {"two values", "1 2", false},
    {"leading zero", "01", false},
    {"minus alone", "-", false},
    {"fraction without digits", "1.", false},
    {"exponent without digits", "1e+", false},
    {"plus sign", "+1", false},
    {"mismatched brackets", "[1}", false},
    {"missing colon", R"({"a" 1})", false},
    {"key not a string", "{1:2}", false},
    {"literal in capitals", "True", false},
    {"literal cut short", "nul", false},
    {"control character in a string", "\"a\tb\"", false},
    {"unknown escape", R"("\x")", false},
    {"short unicode escape", R"("\u12")", false},
    {"lone high surrogate", R"("\uD800")", false},
    {"high surrogate and a plain character", R"("\uD800x")", false},
    {"high surrogate and a second high one", R"("\uD800\uD800")", false},
    {"lone low surrogate", R"("\uDC00")", false},
    {"overlong UTF-8", "\"\xC0\x80\"", false},
    {"UTF-8 surrogate", "\"\xED\xA0\x80\"", false},
    {"UTF-8 beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", false},
    {"UTF-8 cut short", "\"\xE3\x81\"", false},
    {"stray continuation byte", "\"\x80\"", false},
    {"byte above ASCII outside a string", "[\xC3\xA9]", false},
};

TEST(JsonSyntax, AgreesWithTheStrictParser) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_json_syntax(c.text, kDeep),
              c.valid ? JsonSyntax::kValue : JsonSyntax::kNotJson);
    EXPECT_EQ(Json::accept(c.text), c.valid);
  }
}

// The parser skips a byte-order mark and takes a NUL byte for the end of the
// text; both are text around the value.
TEST(JsonSyntax, RefusesWhatTheParserPassesOver) {
  for (const std::string& text : {std::string("\xEF\xBB\xBF{}"), std::string("{}\0{", 3)}) {
    EXPECT_EQ(check_json_syntax(text, kDeep), JsonSyntax::kNotJson);
    EXPECT_TRUE(Json::accept(text));
  }
}

TEST(JsonSyntax, CountsOpenContainersAgainstTheLimit) {
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_EQ(check_json_syntax(nested(3), 3), JsonSyntax::kValue);
  EXPECT_EQ(check_json_syntax(nested(4), 3), JsonSyntax::kTooDeep);
  EXPECT_EQ(check_json_syntax(R"([{"a":[]},[],{}])", 3), JsonSyntax::kValue);
  EXPECT_EQ(check_json_syntax(R"([{"a":[[]]}])", 3), JsonSyntax::kTooDeep);
}

TEST(JsonSyntax, LeavesNumbersBeyondTheDoubleRangeToTheParser) {
  EXPECT_EQ(check_json_syntax("[1e400]", kDeep), JsonSyntax::kValue);
  EXPECT_FALSE(Json::accept("[1e400]"));
}

}  // namespace
}  // namespace kv
