#include "core/commands/quick_commands.h"

#include "core/commands/decode_arg.h"
#include "core/commands/launch_path.h"
#include "core/commands/replies.h"
#include "core/imaging/thumb_progress.h"
#include "core/library/settings_change.h"
#include "core/records/bookmark_store.h"
#include "core/records/history_store.h"
#include "core/records/settings_store.h"
#include "core/records/shelf_store.h"
#include "core/sources/folders/folders.h"

namespace kv {

namespace {

using Text = std::string;
using OptionalText = std::optional<std::string>;
using U64 = std::uint64_t;

}  // namespace

CommandReply cmd_get_history(const CommandCall& /*call*/) {
  const HistoryData history = history_store().get_history();
  JsonWriter writer;
  write_history(writer, history);
  return json_reply(std::move(writer));
}

CommandReply cmd_save_position(const CommandCall& call) {
  return with_args<Text, U64>(call, {"anchor", "page"}, [](const Text& anchor, U64 page) {
    history_store().save_position(anchor, page);
    return null_reply();
  });
}

CommandReply cmd_set_end_behavior(const CommandCall& call) {
  return with_args<Text>(call, {"mode"}, [](const Text& mode) {
    history_store().set_end_behavior(mode);
    return null_reply();
  });
}

CommandReply cmd_get_settings(const CommandCall& /*call*/) {
  const ResizeSettings settings = settings_store().get_settings();
  JsonWriter writer;
  write_resize_settings(writer, settings);
  return json_reply(std::move(writer));
}

CommandReply cmd_set_settings(const CommandCall& call) {
  return with_args<ResizeSettings>(call, {"settings"}, [](const ResizeSettings& settings) {
    change_resize_settings(settings);
    return null_reply();
  });
}

CommandReply cmd_list_shelf(const CommandCall& /*call*/) {
  JsonWriter writer;
  write_shelf_views(writer, shelf_store().list_shelf());
  return json_reply(std::move(writer));
}

CommandReply cmd_is_in_shelf(const CommandCall& call) {
  return with_args<Text>(call, {"anchor"}, [](const Text& anchor) {
    return flag_reply(shelf_store().is_in_shelf(anchor));
  });
}

CommandReply cmd_remove_from_shelf(const CommandCall& call) {
  return with_args<Text>(call, {"anchor"}, [](const Text& anchor) {
    shelf_store().remove_from_shelf(anchor);
    return null_reply();
  });
}

CommandReply cmd_list_bookmarks(const CommandCall& call) {
  return with_args<OptionalText>(call, {"anchor"}, [](const OptionalText& anchor) {
    JsonWriter writer;
    write_bookmark_views(writer, bookmark_store().list_bookmarks(anchor));
    return json_reply(std::move(writer));
  });
}

CommandReply cmd_find_bookmark(const CommandCall& call) {
  return with_args<Text, U64>(call, {"anchor", "page"}, [](const Text& anchor, U64 page) {
    const std::optional<U64> id = bookmark_store().find_bookmark(anchor, page);
    JsonWriter writer;
    if (id) {
      writer.uint(*id);
    } else {
      writer.null();
    }
    return json_reply(std::move(writer));
  });
}

CommandReply cmd_remove_bookmark(const CommandCall& call) {
  return with_args<U64>(call, {"id"}, [](U64 id) {
    bookmark_store().remove_bookmark(id);
    return null_reply();
  });
}

CommandReply cmd_get_parent_dir(const CommandCall& call) {
  return with_args<Text>(
      call, {"path"}, [](const Text& path) { return optional_text_reply(get_parent_dir(path)); });
}

CommandReply cmd_get_launch_path(const CommandCall& /*call*/) {
  return optional_text_reply(get_launch_path());
}

CommandReply cmd_get_thumb_progress(const CommandCall& /*call*/) {
  const ThumbProgress progress = read_thumb_progress();
  JsonWriter writer;
  writer.begin_object()
      .key("completed")
      .uint(progress.completed)
      .key("total")
      .uint(progress.total)
      .end_object();
  return json_reply(std::move(writer));
}

}  // namespace kv
