#include "core/commands/decode_arg.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

enum class Kind { kString, kU64, kU32, kBool, kOptionalString };

CommandCall call_with(const std::string& name, const std::string& args) {
  return CommandCall{name, Json::parse(args), ReplyChannel(nullptr)};
}

// "= value" on success, the error message otherwise.
std::string decode_as(Kind kind, const CommandCall& call, std::string_view key) {
  auto render = [](const auto& result, auto show) -> std::string {
    return result ? "= " + show(*result) : result.error();
  };
  switch (kind) {
    case Kind::kString:
      return render(decode_arg<std::string>(call, key), [](const std::string& v) { return v; });
    case Kind::kU64:
      return render(decode_arg<std::uint64_t>(call, key),
                    [](std::uint64_t v) { return std::to_string(v); });
    case Kind::kU32:
      return render(decode_arg<std::uint32_t>(call, key),
                    [](std::uint32_t v) { return std::to_string(v); });
    case Kind::kBool:
      return render(decode_arg<bool>(call, key),
                    [](bool v) { return std::string(v ? "true" : "false"); });
    case Kind::kOptionalString:
      return render(decode_arg<std::optional<std::string>>(call, key),
                    [](const std::optional<std::string>& v) { return v ? *v : "none"; });
  }
  return "unreachable";
}

struct DecodeCase {
  Kind kind;
  const char* args;
  const char* expected;
};

class DecodeArg : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeArg, DecodesOrExplains) {
  const DecodeCase& c = GetParam();
  const CommandCall call = call_with("get_page", c.args);
  EXPECT_EQ(decode_as(c.kind, call, "index"), c.expected) << c.args;
}

constexpr const char* kPrefix = "invalid args `index` for command `get_page`: ";

INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodeArg,
    ::testing::Values(
        DecodeCase{Kind::kU64, R"({"index":3})", "= 3"},
        DecodeCase{Kind::kU64, R"({"index":0})", "= 0"},
        DecodeCase{Kind::kU64, R"({"index":18446744073709551615})", "= 18446744073709551615"},
        DecodeCase{Kind::kU64, R"({"index":"3"})",
                   "invalid args `index` for command `get_page`: invalid type: string \"3\", "
                   "expected u64"},
        DecodeCase{Kind::kU64, R"({"index":-1})",
                   "invalid args `index` for command `get_page`: invalid value: integer `-1`, "
                   "expected u64"},
        DecodeCase{Kind::kU64, R"({"index":3.0})",
                   "invalid args `index` for command `get_page`: invalid type: floating point "
                   "`3.0`, expected u64"},
        DecodeCase{Kind::kU64, R"({"index":1e2})",
                   "invalid args `index` for command `get_page`: invalid type: floating point "
                   "`100.0`, expected u64"},
        DecodeCase{Kind::kU64, R"({"index":18446744073709551616})",
                   "invalid args `index` for command `get_page`: invalid type: floating point "
                   "`1.8446744073709552e19`, expected u64"},
        DecodeCase{Kind::kU64, R"({"index":null})",
                   "invalid args `index` for command `get_page`: invalid type: null, expected u64"},
        DecodeCase{Kind::kU64, R"({"index":true})",
                   "invalid args `index` for command `get_page`: invalid type: boolean `true`, "
                   "expected u64"},
        DecodeCase{Kind::kU64, R"({"index":[1]})",
                   "invalid args `index` for command `get_page`: invalid type: sequence, "
                   "expected u64"},
        DecodeCase{Kind::kU64, R"({})",
                   "invalid args `index` for command `get_page`: command get_page missing "
                   "required key index"},
        DecodeCase{Kind::kU64, R"([3])",
                   "invalid args `index` for command `get_page`: command get_page missing "
                   "required key index"},
        DecodeCase{Kind::kU64, R"({"Index":3})",
                   "invalid args `index` for command `get_page`: command get_page missing "
                   "required key index"},
        DecodeCase{Kind::kU32, R"({"index":4294967295})", "= 4294967295"},
        DecodeCase{Kind::kU32, R"({"index":4294967296})",
                   "invalid args `index` for command `get_page`: invalid value: integer "
                   "`4294967296`, expected u32"},
        DecodeCase{Kind::kU32, R"({"index":-5})",
                   "invalid args `index` for command `get_page`: invalid value: integer `-5`, "
                   "expected u32"},
        DecodeCase{Kind::kBool, R"({"index":false})", "= false"},
        DecodeCase{Kind::kBool, R"({"index":0})",
                   "invalid args `index` for command `get_page`: invalid type: integer `0`, "
                   "expected a boolean"},
        DecodeCase{Kind::kBool, R"({"index":"true"})",
                   "invalid args `index` for command `get_page`: invalid type: string \"true\", "
                   "expected a boolean"},
        DecodeCase{Kind::kString, R"({"index":""})", "= "},
        DecodeCase{Kind::kString, R"({"index":"/漫画/a.cbz"})", "= /漫画/a.cbz"},
        DecodeCase{Kind::kString, R"({"index":5})",
                   "invalid args `index` for command `get_page`: invalid type: integer `5`, "
                   "expected a string"},
        DecodeCase{Kind::kString, R"({"index":{}})",
                   "invalid args `index` for command `get_page`: invalid type: map, expected a "
                   "string"},
        DecodeCase{Kind::kOptionalString, R"({"index":null})", "= none"},
        DecodeCase{Kind::kOptionalString, R"({})", "= none"},
        DecodeCase{Kind::kOptionalString, R"({"index":"a"})", "= a"},
        DecodeCase{Kind::kOptionalString, R"({"index":5})",
                   "invalid args `index` for command `get_page`: invalid type: integer `5`, "
                   "expected a string"}));

TEST(DecodeArg, BytesPayloadIsRefusedForEveryKind) {
  const CommandCall call{"get_page", Bytes{1, 2}, ReplyChannel(nullptr)};
  const std::string expected = std::string(kPrefix) +
                               "command get_page expected a value for key index but the IPC call "
                               "used a bytes payload";
  for (Kind kind : {Kind::kString, Kind::kU64, Kind::kU32, Kind::kBool, Kind::kOptionalString}) {
    EXPECT_EQ(decode_as(kind, call, "index"), expected);
  }
}

TEST(DecodeArgs, StopsAtTheFirstFailureInOrder) {
  // width fails; height, which is also bad, is never examined.
  const CommandCall call =
      call_with("get_page_resized", R"({"index":1,"width":4294967296,"height":"x"})");
  auto args =
      decode_args<std::uint64_t, std::uint32_t, std::uint32_t>(call, {"index", "width", "height"});
  ASSERT_FALSE(args);
  EXPECT_EQ(args.error(),
            "invalid args `width` for command `get_page_resized`: invalid value: integer "
            "`4294967296`, expected u32");

  const CommandCall open = call_with("open_archive", R"({"reset":0})");
  auto open_args = decode_args<std::string, bool>(open, {"path", "reset"});
  ASSERT_FALSE(open_args);
  EXPECT_EQ(open_args.error(),
            "invalid args `path` for command `open_archive`: command open_archive missing "
            "required key path");
}

TEST(DecodeArgs, IgnoresMembersNoArgumentUses) {
  const CommandCall call = call_with("save_position", R"({"page":4,"extra":[],"anchor":"/b"})");
  auto args = decode_args<std::string, std::uint64_t>(call, {"anchor", "page"});
  ASSERT_TRUE(args);
  EXPECT_EQ(std::get<0>(*args), "/b");
  EXPECT_EQ(std::get<1>(*args), 4u);
}

TEST(DecodeArg, ResizeSettingsReasonsAreWrapped) {
  const CommandCall call = call_with("set_settings", R"({"settings":null})");
  auto settings = decode_arg<ResizeSettings>(call, "settings");
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(),
            "invalid args `settings` for command `set_settings`: invalid type: null, expected "
            "struct ResizeSettings");
  const CommandCall array_call =
      call_with("set_settings", R"({"settings":[true,"box","mitchell",0.5]})");
  auto from_array = decode_arg<ResizeSettings>(array_call, "settings");
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->shrink_filter, "box");
}

}  // namespace
}  // namespace kv
