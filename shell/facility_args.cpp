#include "shell/facility_args.h"

#include <optional>

#include "shell/external_link.h"
#include "shell/identity.h"

namespace kv::shell {
namespace {

Status require_object(const Json& args) {
  if (!args.is_object()) return Err(invalid_type(args, "a map"));
  return {};
}

// The string `key` of `args`, or `fallback` when absent or null.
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

}  // namespace

Result<std::string> decode_title_args(const Json& args) {
  if (Status object = require_object(args); !object.ok()) return std::move(object).take_error();
  return string_arg(args, "title");
}

Result<std::vector<FileFilter>> decode_open_file_args(const Json& args) {
  if (Status object = require_object(args); !object.ok()) return std::move(object).take_error();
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

Status decode_open_folder_args(const Json& args) { return require_object(args); }

Result<Question> decode_question_args(const Json& args) {
  if (Status object = require_object(args); !object.ok()) return std::move(object).take_error();
  auto message = string_arg(args, "message");
  if (!message.ok()) return std::move(message).take_error();
  auto title = string_arg(args, "title", kProductName);
  if (!title.ok()) return std::move(title).take_error();
  auto kind = string_arg(args, "kind", "info");
  if (!kind.ok()) return std::move(kind).take_error();
  return Question{std::move(*message), std::move(*title), std::move(*kind)};
}

Result<Message> decode_message_args(const Json& args) {
  if (Status object = require_object(args); !object.ok()) return std::move(object).take_error();
  auto message = string_arg(args, "message");
  if (!message.ok()) return std::move(message).take_error();
  auto title = string_arg(args, "title", kProductName);
  if (!title.ok()) return std::move(title).take_error();
  return Message{std::move(*message), std::move(*title)};
}

Result<std::string> decode_open_url_args(const Json& args) {
  if (Status object = require_object(args); !object.ok()) return std::move(object).take_error();
  auto url = string_arg(args, "url");
  // Only the schemes the system's browser, mail and telephony handlers take:
  // the page must not reach file: or program launchers through this.
  if (!url.ok() || !is_external_link(*url)) {
    return Err("only http, https, mailto and tel links open");
  }
  return url;
}

}  // namespace kv::shell
