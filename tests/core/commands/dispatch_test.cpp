#include "core/commands/dispatch.h"

#include <gtest/gtest.h>

#include "core/commands/launch_path.h"
#include "tests/core/commands/test_calls.h"

namespace kv {
namespace {

using testing::make_call;
using testing::ReplyLog;

TEST(InvokeHandler, QuickCommandAnswersBeforeReturningOnTheCallingThread) {
  ReplyLog log;
  ASSERT_TRUE(invoke_handler(make_call("get_thumb_progress", R"({"unused":1})", log.channel())));
  ASSERT_EQ(log.size(), 1u);
  const auto replies = log.wait_for(1);
  EXPECT_EQ(replies[0].thread, std::this_thread::get_id());
  EXPECT_EQ(replies[0].reply.kind, CommandReply::Kind::kJson);
  EXPECT_EQ(replies[0].reply.text, R"({"completed":0,"total":0})");
}

TEST(InvokeHandler, QuickArgumentErrorIsTheReply) {
  ReplyLog log;
  ASSERT_TRUE(invoke_handler(make_call("save_position", R"({"anchor":"/a.zip"})", log.channel())));
  const auto replies = log.wait_for(1);
  EXPECT_EQ(replies[0].reply.kind, CommandReply::Kind::kError);
  EXPECT_EQ(replies[0].reply.text,
            "invalid args `page` for command `save_position`: command save_position missing "
            "required key page");
}

TEST(InvokeHandler, SlowCommandDecodesAndAnswersOnThePool) {
  ReplyLog log;
  ASSERT_TRUE(invoke_handler(make_call("get_page", R"({"index":"3"})", log.channel())));
  const auto replies = log.wait_for(1);
  EXPECT_NE(replies[0].thread, std::this_thread::get_id());
  EXPECT_EQ(replies[0].reply.kind, CommandReply::Kind::kError);
  EXPECT_EQ(replies[0].reply.text,
            "invalid args `index` for command `get_page`: invalid type: string \"3\", expected "
            "u64");
}

TEST(InvokeHandler, SlowCommandWithoutArgumentsIgnoresWhatItIsSent) {
  ReplyLog log;
  ASSERT_TRUE(invoke_handler(make_call("list_archive_texts", R"([1,2])", log.channel())));
  const auto replies = log.wait_for(1);
  EXPECT_EQ(replies[0].reply.kind, CommandReply::Kind::kError);
  EXPECT_EQ(replies[0].reply.text.find("invalid args"), std::string::npos);
}

TEST(GetLaunchPath, FirstArgumentAfterTheProgram) {
  struct Case {
    std::vector<const char*> argv;
    const char* reply;
  };
  const Case cases[] = {
      {{"korvelanth"}, "null"},
      {{"korvelanth", "/books/a \"b\".cbz", "/second"}, R"("/books/a \"b\".cbz")"},
      {{"korvelanth", ""}, R"("")"},
      {{"korvelanth", "not a path"}, R"("not a path")"},
      {{"korvelanth", "/x/\xFF.zip"}, "\"/x/\xEF\xBF\xBD.zip\""},
  };
  for (const Case& c : cases) {
    set_launch_args(static_cast<int>(c.argv.size()), c.argv.data());
    ReplyLog log;
    ASSERT_TRUE(invoke_handler(make_call("get_launch_path", "{}", log.channel())));
    EXPECT_EQ(log.wait_for(1)[0].reply.text, c.reply);
  }
  set_launch_args(0, nullptr);
}

}  // namespace
}  // namespace kv
