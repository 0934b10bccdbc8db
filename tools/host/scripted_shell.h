// The shell facilities of the command host. There is no window: tests script
// the dialog and question answers and the file drops, and read back every call
// the page made. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "core/base/json_reader.h"
#include "core/base/result.h"
#include "shell/shell_events.h"

namespace kv::host {

class ScriptedShell {
 public:
  // Answers the facility `name` (set_title, open_file, open_folder, ask,
  // message, version, open_url) the way the desktop program would, refusing
  // the same arguments and taking dialog answers from the scripted queues: a
  // dialog without one is cancelled, a question without one is answered no.
  Result<Json> call(const std::string& name, const Json& args);

  // Waits up to `timeout` for events; returns the queued ones (maybe none).
  Json wait_events(std::chrono::milliseconds timeout);

  // Appends to the answer queues: {"open_file": [...], "open_folder": [...],
  // "ask": [...]}, each optional.
  Status add_answers(const Json& answers);
  // Queues one event (a drag and drop, or the mouse's) as the window would
  // send it.
  Status push_event(const Json& event);
  // The last kKeptCalls facility calls, oldest first:
  // [{"facility": name, "args": {...}}]. Of each call's arguments the first
  // kKeptArgs are kept; one whose JSON text passes kMaxKeptArgBytes is listed
  // as the string "(N bytes)", and one with a longer name is left out.
  Json calls() const;

  static constexpr std::size_t kKeptCalls = 256;
  static constexpr std::size_t kKeptArgs = 16;
  static constexpr std::size_t kMaxKeptArgBytes = 4096;

 private:
  mutable std::mutex mutex_;
  std::condition_variable events_ready_;
  shell::ShellEventQueue events_;
  std::deque<Json> open_file_answers_;
  std::deque<Json> open_folder_answers_;
  std::deque<Json> ask_answers_;
  std::deque<Json> calls_;
};

}  // namespace kv::host
