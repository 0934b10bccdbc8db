// The arguments of the shell facilities, decoded alike by the desktop program
// and the command host, so that the host refuses what the desktop refuses.
// Every decoder wants a JSON object; an error is the text of a 400 reply.
#pragma once

#include <string>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/result.h"

namespace kv::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched in any case
};

struct Question {
  std::string message;
  std::string title;  // the product name when absent
  std::string kind;   // "info" when absent
};

struct Message {
  std::string message;
  std::string title;  // the product name when absent
};

// set_title: {title}.
Result<std::string> decode_title_args(const Json& args);
// open_file: {filters?: [{name, extensions: [...]}]}; none means no filter.
Result<std::vector<FileFilter>> decode_open_file_args(const Json& args);
// open_folder: {}.
Status decode_open_folder_args(const Json& args);
// ask: {message, title?, kind?}.
Result<Question> decode_question_args(const Json& args);
// message: {message, title?}.
Result<Message> decode_message_args(const Json& args);
// open_url: {url}, only of the schemes the system's handlers take.
Result<std::string> decode_open_url_args(const Json& args);

}  // namespace kv::shell
