#include "core/commands/replies.h"

namespace kv {

CommandReply null_reply() { return CommandReply::json("null"); }

CommandReply flag_reply(bool flag) { return CommandReply::json(flag ? "true" : "false"); }

CommandReply text_reply(const std::string& text) {
  JsonWriter writer;
  writer.string(text);
  return json_reply(std::move(writer));
}

CommandReply optional_text_reply(const std::optional<std::string>& text) {
  JsonWriter writer;
  writer.optional_string(text);
  return json_reply(std::move(writer));
}

CommandReply string_list_reply(const std::vector<std::string>& list) {
  JsonWriter writer;
  writer.begin_array();
  for (const std::string& item : list) writer.string(item);
  writer.end_array();
  return json_reply(std::move(writer));
}

}  // namespace kv
