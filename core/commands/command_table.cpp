#include "core/commands/command_table.h"

#include <array>

#include "core/commands/quick_commands.h"
#include "core/commands/slow_commands.h"

namespace kv {

namespace {

constexpr CommandMode kQuick = CommandMode::kQuick;
constexpr CommandMode kSlow = CommandMode::kSlow;

// Ordered by name length, the first key of every lookup.
constexpr std::array<CommandSpec, 29> kCommands = {{
    {"get_page", kSlow, cmd_get_page},
    {"list_shelf", kQuick, cmd_list_shelf},
    {"get_history", kQuick, cmd_get_history},
    {"is_in_shelf", kQuick, cmd_is_in_shelf},
    {"open_folder", kSlow, cmd_open_folder},
    {"get_settings", kQuick, cmd_get_settings},
    {"set_settings", kQuick, cmd_set_settings},
    {"open_archive", kSlow, cmd_open_archive},
    {"list_volumes", kSlow, cmd_list_volumes},
    {"add_bookmark", kSlow, cmd_add_bookmark},
    {"add_to_shelf", kSlow, cmd_add_to_shelf},
    {"save_position", kQuick, cmd_save_position},
    {"find_bookmark", kQuick, cmd_find_bookmark},
    {"get_thumbnail", kSlow, cmd_get_thumbnail},
    {"get_page_dims", kSlow, cmd_get_page_dims},
    {"list_tree_dir", kSlow, cmd_list_tree_dir},
    {"list_bookmarks", kQuick, cmd_list_bookmarks},
    {"get_parent_dir", kQuick, cmd_get_parent_dir},
    {"has_subfolders", kSlow, cmd_has_subfolders},
    {"read_text_file", kSlow, cmd_read_text_file},
    {"remove_bookmark", kQuick, cmd_remove_bookmark},
    {"get_launch_path", kQuick, cmd_get_launch_path},
    {"read_file_bytes", kSlow, cmd_read_file_bytes},
    {"set_end_behavior", kQuick, cmd_set_end_behavior},
    {"get_page_resized", kSlow, cmd_get_page_resized},
    {"remove_from_shelf", kQuick, cmd_remove_from_shelf},
    {"read_archive_text", kSlow, cmd_read_archive_text},
    {"get_thumb_progress", kQuick, cmd_get_thumb_progress},
    {"list_archive_texts", kSlow, cmd_list_archive_texts},
}};

constexpr std::size_t kShortest = 8;
constexpr std::size_t kLongest = 18;

// first_of_length[n]..first_of_length[n + 1] are the commands of length n.
constexpr auto kFirstOfLength = [] {
  std::array<std::size_t, kLongest + 2> first{};
  std::size_t index = 0;
  for (std::size_t length = 0; length <= kLongest + 1; ++length) {
    while (index < kCommands.size() && kCommands[index].name.size() < length) ++index;
    first[length] = index;
  }
  return first;
}();

}  // namespace

const CommandSpec* find_command(std::string_view name) {
  const std::size_t length = name.size();
  if (length < kShortest || length > kLongest) return nullptr;
  for (std::size_t i = kFirstOfLength[length]; i < kFirstOfLength[length + 1]; ++i) {
    if (kCommands[i].name == name) return &kCommands[i];
  }
  return nullptr;
}

}  // namespace kv
