#include "tools/host/scripted_shell.h"

#include "app/common/external_link.h"
#include "app/common/identity.h"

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

}  // namespace

Result<Json> ScriptedShell::call(const std::string& name, const Json& args) {
  if (name == "version") return Json(shell::kVersion);
  std::lock_guard lock(mutex_);
  if (name == "open_url") {
    std::string url = args.is_object() ? args.value("url", "") : "";
    if (!shell::is_external_link(url)) return Err("only http, https, mailto and tel links open");
  } else if (name != "set_title" && name != "open_file" && name != "open_folder" && name != "ask" &&
             name != "message") {
    return Err("Shell facility " + name + " not found");
  }
  calls_.push_back(Json{{"facility", name}, {"args", args}});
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
  return calls_;
}

}  // namespace kv::host
