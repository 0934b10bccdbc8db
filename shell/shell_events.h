// Drag-and-drop events of the window, queued until the page fetches them from
// /shell/events. Each event is {type, paths?, position?}: "enter" with paths
// and position, "over" with position, "drop" with paths and position, "leave".
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "core/base/json_reader.h"

namespace kv::shell {

Json drag_enter_event(const std::vector<std::string>& paths, int x, int y);
Json drag_over_event(int x, int y);
Json drag_drop_event(const std::vector<std::string>& paths, int x, int y);
Json drag_leave_event();

// Not thread-safe: its owner serialises access.
class ShellEventQueue {
 public:
  // A run of "over" events keeps only the latest; past the limit the oldest
  // event is dropped, so a page that stops fetching costs bounded memory.
  void push(Json event);
  // All queued events as a JSON array; the queue is empty afterwards.
  Json take_all();
  bool empty() const { return events_.empty(); }

 private:
  static constexpr std::size_t kLimit = 256;
  std::deque<Json> events_;
};

}  // namespace kv::shell
