#include "app/shell_facilities.h"

#include <optional>

#include "app/dialogs.h"
#include "shell/facility_args.h"
#include "shell/identity.h"

namespace kv::app {
namespace {

shell::HttpReply json_value(const Json& value) { return shell::json_reply(value.dump()); }

shell::HttpReply bad_request(const std::string& message) {
  return shell::text_error_reply(400, message);
}

shell::HttpReply path_reply(const std::optional<std::string>& path) {
  return json_value(path ? Json(*path) : Json(nullptr));
}

}  // namespace

void ShellFacilities::handle(const std::string& name, const Json& args,
                             shell::HttpReplySink reply) {
  if (!args.is_object()) {
    reply(bad_request(invalid_type(args, "a map")));
    return;
  }
  if (name == "events") {
    events_.poll(std::move(reply));
  } else if (name == "version") {
    reply(json_value(shell::kVersion));
  } else if (name == "set_title") {
    auto title = shell::decode_title_args(args);
    if (!title.ok()) {
      reply(bad_request(title.error()));
      return;
    }
    gtk_window_set_title(window_, title->c_str());
    reply(json_value(nullptr));
  } else if (name == "open_file") {
    auto filters = shell::decode_open_file_args(args);
    if (!filters.ok()) {
      reply(bad_request(filters.error()));
      return;
    }
    show_open_file_dialog(window_, *filters, [reply](auto path) { reply(path_reply(path)); });
  } else if (name == "open_folder") {
    Status none = shell::decode_open_folder_args(args);
    if (!none.ok()) {
      reply(bad_request(none.error()));
      return;
    }
    show_open_folder_dialog(window_, [reply](auto path) { reply(path_reply(path)); });
  } else if (name == "ask") {
    auto question = shell::decode_question_args(args);
    if (!question.ok()) {
      reply(bad_request(question.error()));
      return;
    }
    show_question(window_, question->message, question->title, question->kind,
                  [reply](bool yes) { reply(json_value(yes)); });
  } else if (name == "message") {
    auto message = shell::decode_message_args(args);
    if (!message.ok()) {
      reply(bad_request(message.error()));
      return;
    }
    show_message(window_, message->message, message->title);
    reply(json_value(nullptr));
  } else if (name == "open_url") {
    auto url = shell::decode_open_url_args(args);
    if (!url.ok()) {
      reply(bad_request(url.error()));
      return;
    }
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(window_, url->c_str(), GDK_CURRENT_TIME, &error)) {
      std::string text = error != nullptr ? error->message : "cannot open the link";
      g_clear_error(&error);
      reply(shell::text_error_reply(500, text));
      return;
    }
    reply(json_value(nullptr));
  } else {
    reply(shell::text_error_reply(404, "Shell facility " + name + " not found"));
  }
}

}  // namespace kv::app
