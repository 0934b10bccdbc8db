#include "core/commands/command_table.h"

#include <gtest/gtest.h>

#include "core/commands/dispatch.h"

namespace kv {
namespace {

struct Known {
  const char* name;
  CommandMode mode;
};

constexpr Known kKnown[] = {
    {"get_page", CommandMode::kSlow},           {"list_shelf", CommandMode::kQuick},
    {"get_history", CommandMode::kQuick},       {"is_in_shelf", CommandMode::kQuick},
    {"open_folder", CommandMode::kSlow},        {"get_settings", CommandMode::kQuick},
    {"set_settings", CommandMode::kQuick},      {"open_archive", CommandMode::kSlow},
    {"list_volumes", CommandMode::kSlow},       {"add_bookmark", CommandMode::kSlow},
    {"add_to_shelf", CommandMode::kSlow},       {"save_position", CommandMode::kQuick},
    {"find_bookmark", CommandMode::kQuick},     {"get_thumbnail", CommandMode::kSlow},
    {"get_page_dims", CommandMode::kSlow},      {"list_tree_dir", CommandMode::kSlow},
    {"list_bookmarks", CommandMode::kQuick},    {"get_parent_dir", CommandMode::kQuick},
    {"has_subfolders", CommandMode::kSlow},     {"read_text_file", CommandMode::kSlow},
    {"remove_bookmark", CommandMode::kQuick},   {"get_launch_path", CommandMode::kQuick},
    {"read_file_bytes", CommandMode::kSlow},    {"set_end_behavior", CommandMode::kQuick},
    {"get_page_resized", CommandMode::kSlow},   {"remove_from_shelf", CommandMode::kQuick},
    {"read_archive_text", CommandMode::kSlow},  {"get_thumb_progress", CommandMode::kQuick},
    {"list_archive_texts", CommandMode::kSlow},
};

TEST(FindCommand, KnowsEveryCommandWithItsMode) {
  int quick = 0;
  for (const Known& known : kKnown) {
    const CommandSpec* spec = find_command(known.name);
    ASSERT_NE(spec, nullptr) << known.name;
    EXPECT_EQ(spec->name, known.name);
    EXPECT_EQ(spec->mode, known.mode) << known.name;
    quick += known.mode == CommandMode::kQuick ? 1 : 0;
  }
  EXPECT_EQ(std::size(kKnown), 29u);
  EXPECT_EQ(quick, 14);
}

TEST(FindCommand, MatchesWholeNamesByteForByte) {
  const std::string unknown[] = {
      "Get_page",
      "get_page ",
      " get_page",
      "get_pag",
      "get_pages",
      "GET_HISTORY",
      "get-history",
      "",
      "123456789",
      "list_shel",
      "get_thumb_progres",
      "get_thumb_progress_",
      "list_archive_textss",
      std::string("get_page\0", 9),
      "open_archivf",
  };
  for (const std::string& name : unknown) {
    EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
  }
}

TEST(InvokeHandler, UnknownNameIsNotHandledAndNotAnswered) {
  bool answered = false;
  CommandCall call{"get_pag", Json::object(), ReplyChannel([&](CommandReply) { answered = true; })};
  EXPECT_FALSE(invoke_handler(std::move(call)));
  EXPECT_FALSE(answered);
  EXPECT_EQ(command_not_found_message("get_pag"), "Command get_pag not found");
}

}  // namespace
}  // namespace kv
