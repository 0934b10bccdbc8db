// The book commands end to end through the dispatcher.
#include <gtest/gtest.h>

#include <fstream>

#include "core/commands/dispatch.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/book/page_read_ahead.h"
#include "tests/core/commands/test_calls.h"
#include "tests/core/sources/book/book_test_support.h"
#include "tests/core/sources/temp_tree.h"

namespace kv {
namespace {

using testing::as_text;
using testing::book_fixture;
using testing::dispatched;

// Opens order.cbz and, within one book generation, checks a page reply, the out-of-range error,
// and listing and reading a text entry.
TEST(BookCommands, OpenReadAndListTexts) {
  const CommandReply opened =
      dispatched("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", false}});
  ASSERT_EQ(opened.kind, CommandReply::Kind::kJson) << opened.text;
  // The book reports 3 pages starting at index 0, so valid indices run from 0 to 2.
  EXPECT_EQ(opened.text, R"({"count":3,"initialIndex":0})");

  const CommandReply page = dispatched("get_page", {{"index", 2}});
  ASSERT_EQ(page.kind, CommandReply::Kind::kBytes) << page.text;
  // The fixture's pages hold their own book and entry name as bytes, so this shows which entry
  // index 2 resolved to.
  EXPECT_EQ(as_text(*page.data), "page:order:10.jpg");
  // The reply holds the cached buffer itself, not a copy, and the cache's
  // entry stays intact for the next call, which gets the same buffer again.
  const FileIdentity file = file_identity(book_fixture("order.cbz")).value();
  // The page cache is keyed by book generation, page index and file identity, so a lookup with the
  // current values finds the entry that get_page stored.
  const SharedBytes cached = page_bytes_cache().find(current_book_generation(), 2, file);
  EXPECT_EQ(cached, page.data);
  EXPECT_EQ(cached.use_count(), 3);  // the cache, the reply and `cached`
  const CommandReply again = dispatched("get_page", {{"index", 2}});
  EXPECT_EQ(again.data, page.data);
  EXPECT_EQ(again.data->data(), page.data->data());
  EXPECT_EQ(as_text(*again.data), "page:order:10.jpg");

  // Index 3 equals the count, so it is the first out-of-range index; it comes back as an error
  // reply, not a dispatcher failure.
  const CommandReply beyond = dispatched("get_page", {{"index", 3}});
  EXPECT_EQ(beyond.kind, CommandReply::Kind::kError);
  EXPECT_EQ(beyond.text, "ページ番号が範囲外です");

  // Text entries are listed and read by name through their own commands; the read reply is the
  // entry's bytes as a JSON string.
  EXPECT_EQ(dispatched("list_archive_texts", Json::object()).text, R"(["notes.txt"])");
  EXPECT_EQ(dispatched("read_archive_text", {{"name", "notes.txt"}}).text,
            R"("page:order:notes.txt")");
}

// Pages asked for one after another bring the next into the cache before it
// is asked for; a jump does not, nor does a read ahead outlive its book.
TEST(BookCommands, ReadsTheNextPageAheadOfAReaderTurningForward) {
  // Opening with reset gives a new generation, which is read after the open so the lookups below
  // use it.
  ASSERT_EQ(dispatched("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", true}}).kind,
            CommandReply::Kind::kJson);
  const std::uint64_t generation = current_book_generation();
  const FileIdentity file = file_identity(book_fixture("order.cbz")).value();
  // Page 0 then page 1 is a forward turn, which starts a background read of page 2.
  ASSERT_EQ(dispatched("get_page", {{"index", 0}}).kind, CommandReply::Kind::kBytes);
  ASSERT_EQ(dispatched("get_page", {{"index", 1}}).kind, CommandReply::Kind::kBytes);
  // Waiting here lets the read ahead finish before the cache is checked, so the test does not race
  // it.
  page_read_ahead().wait_until_idle();
  const SharedBytes ahead = page_bytes_cache().find(generation, 2, file);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(as_text(*ahead), "page:order:10.jpg");
  // The later get_page serves the buffer the read ahead stored rather than reading the page again.
  EXPECT_EQ(dispatched("get_page", {{"index", 2}}).data, ahead);

  // Reopening the same file gives a new generation, and entries stored under the old one are not
  // found under it.
  ASSERT_EQ(dispatched("open_archive", {{"path", book_fixture("order.cbz")}, {"reset", true}}).kind,
            CommandReply::Kind::kJson);
  const std::uint64_t reopened = current_book_generation();
  // Page 1 is read first after the reopen, with no earlier page in this generation, and no page 2
  // is stored under the reopened generation.
  ASSERT_EQ(dispatched("get_page", {{"index", 1}}).kind, CommandReply::Kind::kBytes);
  page_read_ahead().wait_until_idle();
  EXPECT_EQ(page_bytes_cache().find(reopened, 2, file), nullptr);
}

// Bad arguments and books that cannot be opened come back as error replies whose text is compared
// exactly.
TEST(BookCommands, ArgumentAndOpenErrorsAreReplies) {
  // Without path, the dispatcher rejects the arguments before the command runs, and the message
  // names the missing key.
  const CommandReply missing = dispatched("open_archive", {{"reset", 0}});
  EXPECT_EQ(missing.text,
            "invalid args `path` for command `open_archive`: command open_archive missing "
            "required key path");
  const CommandReply unsupported =
      dispatched("open_archive", {{"path", "/books/a.pdf"}, {"reset", true}});
  EXPECT_EQ(unsupported.kind, CommandReply::Kind::kError);
  EXPECT_EQ(unsupported.text, "対応していないファイル形式です（Zip/Rar/7z）");
  // deep.cbz opens as an archive but yields no pages, which gives the no-images error rather than
  // a count of zero.
  const CommandReply no_images =
      dispatched("open_archive", {{"path", book_fixture("deep.cbz")}, {"reset", true}});
  EXPECT_EQ(no_images.text, "画像が見つかりませんでした");
}

// A folder open replies with count and initialIndex like an archive open, plus a dir key holding
// the folder path as the last field.
TEST(BookCommands, FolderOpenRepliesItsFolderLast) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "cmd_folder";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // open_folder looks for images.
  std::ofstream(folder / "1.jpg") << "x";
  const CommandReply opened =
      dispatched("open_folder", {{"path", folder.string()}, {"recursive", false}, {"reset", true}});
  EXPECT_EQ(opened.text, R"({"count":1,"initialIndex":0,"dir":")" + folder.string() + R"("})");
  // Only EXPECT checks come before this line, so the folder is always removed and a rerun in the
  // same TempDir starts empty.
  std::filesystem::remove_all(folder);
}

// The folder and text commands: their argument keys and reply shapes.
TEST(BookCommands, FolderAndTextReplies) {
  // The note holds a newline, double quotes and non-ASCII text so that the JSON escaping of
  // read_text_file is checked.
  testing::TempTree tree;
  tree.dir("shelf/empty");
  tree.file("shelf/a.cbz");
  tree.file("shelf/note.txt", "line\n\"quoted\" 日本語");
  const std::string shelf = tree.path("shelf");
  // This OS error text is appended after the read error prefix in more than one expected reply.
  const std::string not_found = "No such file or directory (os error 2)";
  const struct Case {
    const char* name;
    Json args;
    CommandReply::Kind kind;
    std::string text;
  } cases[] = {
      {"list_tree_dir", {{"path", tree.path("shelf/empty")}}, CommandReply::Kind::kJson, "[]"},
      {"list_tree_dir",
       {{"path", tree.path("shelf/a.cbz")}},
       CommandReply::Kind::kError,
       "Not a directory (os error 20)"},
      {"list_volumes",
       {{"anchor", shelf + "/a.cbz"}},
       CommandReply::Kind::kJson,
       "[\"" + shelf + "/a.cbz\",\"" + shelf + "/empty\"]"},
      {"list_volumes", {{"anchor", "/"}}, CommandReply::Kind::kError, "親フォルダが見つかりません"},
      {"has_subfolders", {{"path", shelf + "/note.txt"}}, CommandReply::Kind::kJson, "true"},
      {"has_subfolders", {{"path", shelf + "/empty"}}, CommandReply::Kind::kJson, "false"},
      {"get_parent_dir", {{"path", "/books/a.zip"}}, CommandReply::Kind::kJson, "\"/books\""},
      {"get_parent_dir", {{"path", "/"}}, CommandReply::Kind::kJson, "null"},
      {"read_text_file",
       {{"path", shelf + "/note.txt"}},
       CommandReply::Kind::kJson,
       "\"line\\n\\\"quoted\\\" 日本語\""},
      {"read_text_file",
       {{"path", shelf + "/gone.txt"}},
       CommandReply::Kind::kError,
       "ファイルを読めません: " + not_found},
      {"read_file_bytes",
       {{"path", shelf + "/gone.pdf"}},
       CommandReply::Kind::kError,
       "ファイルを読めません: " + not_found},
      {"list_volumes",
       {{"path", shelf + "/a.cbz"}},
       CommandReply::Kind::kError,
       "invalid args `anchor` for command `list_volumes`: command list_volumes missing required "
       "key anchor"},
  };
  // Each case is dispatched on its own, and the failure messages carry the command and its
  // arguments so a failing row can be told apart.
  for (const Case& c : cases) {
    const CommandReply reply = dispatched(c.name, c.args);
    EXPECT_EQ(reply.kind, c.kind) << c.name << " " << c.args.dump() << ": " << reply.text;
    EXPECT_EQ(reply.text, c.text) << c.name << " " << c.args.dump();
  }
  // read_file_bytes returns the note's raw bytes without the JSON quoting that read_text_file
  // applied to the same file above.
  const CommandReply bytes = dispatched("read_file_bytes", {{"path", shelf + "/note.txt"}});
  ASSERT_EQ(bytes.kind, CommandReply::Kind::kBytes) << bytes.text;
  EXPECT_EQ(as_text(*bytes.data), "line\n\"quoted\" 日本語");
}

}  // namespace
}  // namespace kv
