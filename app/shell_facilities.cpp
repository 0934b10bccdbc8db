#include "app/shell_facilities.h"

#include <optional>

#include "app/common/external_link.h"
#include "app/common/identity.h"
#include "app/dialogs.h"

namespace kv::app {
namespace {

shell::HttpReply json_value(const Json& value) { return shell::json_reply(value.dump()); }

shell::HttpReply bad_request(const std::string& message) {
  return shell::text_error_reply(400, message);
}

// The string `key` of `args`, or `fallback` when absent.
Result<std::string> string_arg(const Json& args, const char* key,
                               std::optional<std::string> fallback = std::nullopt) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    if (fallback) return *fallback;
    return Err(std::string("missing argument ") + key);
  }
  auto value = read_json_string(*it);
  if (!value.ok()) return Err(std::string(key) + ": " + value.error());
  return value;
}

Result<std::vector<FileFilter>> filters_arg(const Json& args) {
  std::vector<FileFilter> filters;
  auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return filters;
  if (!it->is_array()) return Err("filters: " + invalid_type(*it, "a sequence"));
  for (const Json& item : *it) {
    if (!item.is_object()) return Err("filters: " + invalid_type(item, "a map"));
    auto name = string_arg(item, "name");
    if (!name.ok()) return std::move(name).take_error();
    FileFilter filter{*name, {}};
    auto extensions = item.find("extensions");
    if (extensions == item.end() || !extensions->is_array()) {
      return Err("filters: every filter needs a list of extensions");
    }
    for (const Json& extension : *extensions) {
      auto text = read_json_string(extension);
      if (!text.ok()) return Err("extensions: " + text.error());
      filter.extensions.push_back(*text);
    }
    filters.push_back(std::move(filter));
  }
  return filters;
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
    auto title = string_arg(args, "title");
    if (!title.ok()) {
      reply(bad_request(title.error()));
      return;
    }
    gtk_window_set_title(window_, title->c_str());
    reply(json_value(nullptr));
  } else if (name == "open_file") {
    auto filters = filters_arg(args);
    if (!filters.ok()) {
      reply(bad_request(filters.error()));
      return;
    }
    show_open_file_dialog(window_, *filters, [reply](auto path) { reply(path_reply(path)); });
  } else if (name == "open_folder") {
    show_open_folder_dialog(window_, [reply](auto path) { reply(path_reply(path)); });
  } else if (name == "ask") {
    auto message = string_arg(args, "message");
    auto title = string_arg(args, "title", shell::kProductName);
    auto kind = string_arg(args, "kind", "info");
    for (const auto* arg : {&message, &title, &kind}) {
      if (!arg->ok()) {
        reply(bad_request(arg->error()));
        return;
      }
    }
    show_question(window_, *message, *title, *kind, [reply](bool yes) { reply(json_value(yes)); });
  } else if (name == "message") {
    auto message = string_arg(args, "message");
    auto title = string_arg(args, "title", shell::kProductName);
    if (!message.ok() || !title.ok()) {
      reply(bad_request(message.ok() ? title.error() : message.error()));
      return;
    }
    show_message(window_, *message, *title);
    reply(json_value(nullptr));
  } else if (name == "open_url") {
    auto url = string_arg(args, "url");
    // Only the schemes the system's browser, mail and telephony handlers take:
    // the page must not reach file: or program launchers through this.
    if (!url.ok() || !shell::is_external_link(*url)) {
      reply(bad_request("only http, https, mailto and tel links open"));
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
