// The slow commands: each runs as one job on the blocking pool, where it
// decodes its arguments, runs its operation and replies.
#pragma once

#include "core/commands/blocking_pool.h"
#include "core/commands/command_call.h"

namespace kv {

// Hands the call to `pool` without waiting. The reply is the entry's, or the
// pool's failure text when the entry throws or the job is cancelled.
void run_slow_command(BlockingPool& pool, CommandCall&& call, CommandEntry entry);

CommandReply cmd_get_page(const CommandCall& call);
CommandReply cmd_get_thumbnail(const CommandCall& call);
CommandReply cmd_get_page_dims(const CommandCall& call);
CommandReply cmd_get_page_resized(const CommandCall& call);
CommandReply cmd_open_archive(const CommandCall& call);
CommandReply cmd_open_folder(const CommandCall& call);
CommandReply cmd_list_volumes(const CommandCall& call);
CommandReply cmd_has_subfolders(const CommandCall& call);
CommandReply cmd_list_tree_dir(const CommandCall& call);
CommandReply cmd_read_text_file(const CommandCall& call);
CommandReply cmd_read_file_bytes(const CommandCall& call);
CommandReply cmd_list_archive_texts(const CommandCall& call);
CommandReply cmd_read_archive_text(const CommandCall& call);
CommandReply cmd_add_bookmark(const CommandCall& call);
CommandReply cmd_add_to_shelf(const CommandCall& call);

}  // namespace kv
