#include "tools/host/scripted_shell.h"

#include <optional>

#include "shell/facility_args.h"
#include "shell/identity.h"

namespace kv::host {
namespace {

Json take_answer(std::deque<Json>& answers, Json fallback) {
  if (answers.empty()) return fallback;
  Json answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

bool is_path_or_null(const Json& value) { return value.is_string() || value.is_null(); }
bool is_boolean(const Json& value) { return value.is_boolean(); }

// Why the desktop program would refuse the call, or nothing when it would not.
std::optional<std::string> refusal(const std::string& name, const Json& args) {
  auto why = [](const auto& decoded) -> std::optional<std::string> {
    if (decoded.ok()) return std::nullopt;
    return decoded.error();
  };
  if (name == "set_title") return why(shell::decode_title_args(args));
  if (name == "open_file") return why(shell::decode_open_file_args(args));
  if (name == "open_folder") return why(shell::decode_open_folder_args(args));
  if (name == "ask") return why(shell::decode_question_args(args));
  if (name == "message") return why(shell::decode_message_args(args));
  if (name == "open_url") return why(shell::decode_open_url_args(args));
  return "Shell facility " + name + " not found";
}

// What the call list keeps of a call's arguments: enough to check a call,
// never a huge value held for the rest of the run.
Json kept_args(const Json& args) {
  auto kept_value = [](const Json& value) -> Json {
    const std::size_t size = value.dump().size();
    if (size <= ScriptedShell::kMaxKeptArgBytes) return value;
    return "(" + std::to_string(size) + " bytes)";
  };
  if (!args.is_object()) return kept_value(args);
  Json kept = Json::object();
  for (const auto& [key, value] : args.items()) {
    if (kept.size() == ScriptedShell::kKeptArgs) break;
    if (key.size() > ScriptedShell::kMaxKeptArgBytes) continue;
    kept[key] = kept_value(value);
  }
  return kept;
}

}  // namespace

Result<Json> ScriptedShell::call(const std::string& name, const Json& args) {
  if (name == "version") return Json(shell::kVersion);
  if (auto why = refusal(name, args)) return Err(*why);
  std::lock_guard lock(mutex_);
  calls_.push_back(Json{{"facility", name}, {"args", kept_args(args)}});
  if (calls_.size() > kKeptCalls) calls_.pop_front();
  if (name == "open_file") return take_answer(open_file_answers_, nullptr);
  if (name == "open_folder") return take_answer(open_folder_answers_, nullptr);
  if (name == "ask") return take_answer(ask_answers_, false);
  return Json(nullptr);
}

Json ScriptedShell::wait_events(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  events_ready_.wait_for(lock, timeout, [this] { return !events_.empty(); });
  return events_.take_all();
}

Status ScriptedShell::add_answers(const Json& answers) {
  if (!answers.is_object()) return Err(invalid_type(answers, "a map"));
  struct Queue {
    const char* key;
    std::deque<Json>* answers;
    bool (*valid)(const Json&);
  };
  std::lock_guard lock(mutex_);
  const Queue queues[] = {{"open_file", &open_file_answers_, &is_path_or_null},
                          {"open_folder", &open_folder_answers_, &is_path_or_null},
                          {"ask", &ask_answers_, &is_boolean}};
  for (const Queue& queue : queues) {
    if (!answers.contains(queue.key)) continue;
    const Json& list = answers[queue.key];
    if (!list.is_array())
      return Err(std::string(queue.key) + ": " + invalid_type(list, "a sequence"));
    for (const Json& answer : list) {
      if (!queue.valid(answer)) {
        return Err(std::string(queue.key) + ": " + invalid_value(answer, "an answer"));
      }
    }
  }
  for (const Queue& queue : queues) {
    if (!answers.contains(queue.key)) continue;
    for (const Json& answer : answers[queue.key]) queue.answers->push_back(answer);
  }
  return {};
}

Status ScriptedShell::push_event(const Json& event) {
  if (!event.is_object() || !event.contains("type") || !event["type"].is_string()) {
    return Err("an event is a map with a type");
  }
  {
    std::lock_guard lock(mutex_);
    events_.push(event);
  }
  events_ready_.notify_all();
  return {};
}

Json ScriptedShell::calls() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const Json& call : calls_) list.push_back(call);
  return list;
}

}  // namespace kv::host
