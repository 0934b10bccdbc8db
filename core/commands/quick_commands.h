// The quick commands: they decode their arguments and run to completion on
// the calling thread, file writes included.
#pragma once

#include "core/commands/command_call.h"

namespace kv {

CommandReply cmd_get_history(const CommandCall& call);
CommandReply cmd_save_position(const CommandCall& call);
CommandReply cmd_set_end_behavior(const CommandCall& call);
CommandReply cmd_get_settings(const CommandCall& call);
CommandReply cmd_set_settings(const CommandCall& call);
CommandReply cmd_list_shelf(const CommandCall& call);
CommandReply cmd_is_in_shelf(const CommandCall& call);
CommandReply cmd_remove_from_shelf(const CommandCall& call);
CommandReply cmd_list_bookmarks(const CommandCall& call);
CommandReply cmd_find_bookmark(const CommandCall& call);
CommandReply cmd_remove_bookmark(const CommandCall& call);
CommandReply cmd_get_parent_dir(const CommandCall& call);
CommandReply cmd_get_launch_path(const CommandCall& call);
CommandReply cmd_get_thumb_progress(const CommandCall& call);

}  // namespace kv
