// The book commands end to end through the dispatcher.
#include <gtest/gtest.h>

#include <fstream>

#include "core/commands/dispatch.h"
#include "core/sources/current_book.h"
#include "core/sources/page_caches.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/sources/book_test_support.h"

namespace kv {
namespace {

using testing::as_text;
using testing::book_fixture;
using testing::make_call;
using testing::ReplyLog;

CommandReply call(const std::string& name, const Json& args) {
  ReplyLog log;
  EXPECT_TRUE(invoke_handler(make_call(name, args.dump(), log.channel())));
  return log.wait_for(1)[0].reply;
}

TEST(BookCommands, OpenReadAndListTexts) {
  const CommandReply opened =
      call("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", false}});
  ASSERT_EQ(opened.kind, CommandReply::Kind::kJson) << opened.text;
  EXPECT_EQ(opened.text, R"({"count":3,"initialIndex":0})");

  const CommandReply page = call("get_page", {{"index", 2}});
  ASSERT_EQ(page.kind, CommandReply::Kind::kBytes) << page.text;
  EXPECT_EQ(as_text(page.data), "page:order:10.jpg");
  // The reply was a copy: the cached page still serves the next call.
  EXPECT_NE(page_bytes_cache().find(current_book_generation(), 2), nullptr);
  EXPECT_EQ(as_text(call("get_page", {{"index", 2}}).data), "page:order:10.jpg");

  const CommandReply beyond = call("get_page", {{"index", 3}});
  EXPECT_EQ(beyond.kind, CommandReply::Kind::kError);
  EXPECT_EQ(beyond.text, "ページ番号が範囲外です");

  EXPECT_EQ(call("list_archive_texts", Json::object()).text, R"(["notes.txt"])");
  EXPECT_EQ(call("read_archive_text", {{"name", "notes.txt"}}).text, R"("page:order:notes.txt")");
}

TEST(BookCommands, ArgumentAndOpenErrorsAreReplies) {
  const CommandReply missing = call("open_archive", {{"reset", 0}});
  EXPECT_EQ(missing.text,
            "invalid args `path` for command `open_archive`: command open_archive missing "
            "required key path");
  const CommandReply unsupported =
      call("open_archive", {{"path", "/books/a.pdf"}, {"reset", true}});
  EXPECT_EQ(unsupported.kind, CommandReply::Kind::kError);
  EXPECT_EQ(unsupported.text, "対応していないファイル形式です（Zip/Rar/7z）");
  const CommandReply no_images =
      call("open_archive", {{"path", book_fixture("deep.cbz")}, {"reset", true}});
  EXPECT_EQ(no_images.text, "画像が見つかりませんでした");
}

TEST(BookCommands, FolderOpenRepliesItsFolderLast) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "cmd_folder";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "1.jpg") << "x";
  const CommandReply opened =
      call("open_folder", {{"path", folder.string()}, {"recursive", false}, {"reset", true}});
  EXPECT_EQ(opened.text, R"({"count":1,"initialIndex":0,"dir":")" + folder.string() + R"("})");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv
