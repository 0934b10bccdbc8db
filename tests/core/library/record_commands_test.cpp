// The record commands and the open flow through the dispatcher, over the
// process-wide stores in a temporary record folder.
#include <gtest/gtest.h>

#include "core/commands/dispatch.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/records/record_folder.h"
#include "tests/core/sources/book_test_support.h"

namespace kv {
namespace {

using testing::book_fixture;
using testing::make_call;
using testing::read_text;
using testing::RecordFolder;
using testing::ReplyLog;
using testing::ScopedEnv;
using testing::TempTree;

CommandReply call(const std::string& name, const Json& args = Json::object()) {
  ReplyLog log;
  EXPECT_TRUE(invoke_handler(make_call(name, args.dump(), log.channel())));
  return log.wait_for(1)[0].reply;
}

std::string json_of(const std::string& name, const Json& args = Json::object()) {
  const CommandReply reply = call(name, args);
  EXPECT_EQ(reply.kind, CommandReply::Kind::kJson) << reply.text;
  return reply.text;
}

// One scenario: the stores are loaded once per process.
TEST(RecordCommands, AnswerAndPersist) {
  RecordFolder folder;
  EXPECT_EQ(json_of("get_history"), R"({"lastOpened":null,"positions":{},"endBehavior":"loop"})");
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":true,"shrinkFilter":"lanczos3","enlargeFilter":"bicubic","unsharp":0.0})");

  const std::string book = book_fixture("twenty.cbz");
  EXPECT_EQ(json_of("save_position", {{"anchor", book}, {"page", 50}}), "null");
  EXPECT_EQ(json_of("set_end_behavior", {{"mode", ""}}), "null");
  EXPECT_EQ(json_of("get_history"), R"({"lastOpened":")" + book + R"(","positions":{")" + book +
                                        R"(":50},"endBehavior":""})");

  // The saved page starts the open, clamped to the last page; reset ignores it.
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", false}}),
            R"({"count":20,"initialIndex":19})");
  EXPECT_EQ(json_of("save_position", {{"anchor", book}, {"page", 4}}), "null");
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", false}}),
            R"({"count":20,"initialIndex":4})");
  EXPECT_EQ(json_of("open_archive", {{"path", book}, {"reset", true}}),
            R"({"count":20,"initialIndex":0})");
  EXPECT_EQ(json_of("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", false}}),
            R"({"count":3,"initialIndex":0})");

  // A folder starts at the page saved for its folder, unless a page was chosen.
  TempTree tree;
  tree.dir("book");
  for (const char* name : {"1.png", "2.png", "3.png"}) tree.file(std::string("book/") + name);
  const std::string dir = tree.path("book");
  EXPECT_EQ(json_of("save_position", {{"anchor", dir}, {"page", 9}}), "null");
  EXPECT_EQ(json_of("open_folder", {{"path", dir}, {"recursive", false}, {"reset", false}}),
            R"({"count":3,"initialIndex":2,"dir":")" + dir + R"("})");
  EXPECT_EQ(json_of("open_folder",
                    {{"path", tree.path("book/2.png")}, {"recursive", false}, {"reset", false}}),
            R"({"count":3,"initialIndex":1,"dir":")" + dir + R"("})");

  EXPECT_EQ(json_of("set_settings", {{"settings", {true, "box", "mitchell", 0.5}}}), "null");
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":true,"shrinkFilter":"box","enlargeFilter":"mitchell","unsharp":0.5})");
  EXPECT_EQ(json_of("set_settings", {{"settings",
                                      {{"auto", false},
                                       {"shrinkFilter", "a"},
                                       {"enlargeFilter", "b"},
                                       {"unsharp", 2},
                                       {"fifth", 1}}}}),
            "null");
  EXPECT_EQ(read_text(folder.file("settings.json")),
            "{\n  \"auto\": false,\n  \"shrinkFilter\": \"a\",\n  \"enlargeFilter\": \"b\",\n"
            "  \"unsharp\": 2.0\n}");
  for (const Json& bad :
       {Json(nullptr), Json::array({true, "a", "b"}), Json::array({true, "a", "b", 0, 1})}) {
    EXPECT_EQ(call("set_settings", {{"settings", bad}}).kind, CommandReply::Kind::kError);
  }
  EXPECT_EQ(json_of("get_settings"),
            R"({"auto":false,"shrinkFilter":"a","enlargeFilter":"b","unsharp":2.0})");

  // A record folder that cannot be written: every command still succeeds.
  ScopedEnv unwritable("APPDATA", tree.path("book/1.png"));
  EXPECT_EQ(json_of("save_position", {{"anchor", "/x"}, {"page", 1}}), "null");
  EXPECT_EQ(json_of("set_end_behavior", {{"mode", "next"}}), "null");
  EXPECT_EQ(json_of("set_settings", {{"settings", {true, "a", "b", 0}}}), "null");
  EXPECT_NE(json_of("get_history").find(R"("/x":1)"), std::string::npos);
}

}  // namespace
}  // namespace kv
