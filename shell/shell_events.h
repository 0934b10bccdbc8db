// Events of the window, queued until the page fetches them from /shell/events.
// Drag and drop: {type, paths?, position?}: "enter" with paths and position,
// "over" with position, "drop" with paths and position, "leave".
// Mouse input that a web view keeps from the page, which makes each into the
// DOM event of its type: "mousedown" and "mouseup" with button (kBackButton or
// kForwardButton), and "wheel" with deltaX and deltaY in wheel notches (down
// and right positive); each with buttons (the DOM bitmask of the buttons held
// after the event), position and ctrlKey.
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

inline constexpr int kBackButton = 3;
inline constexpr int kForwardButton = 4;

// Where a mouse event happened, in page pixels, and what was held.
struct PointerAt {
  int x = 0;
  int y = 0;
  int buttons = 0;
  bool ctrl = false;
};

Json mouse_button_event(bool pressed, int button, const PointerAt& pointer);
Json wheel_event(double delta_x, double delta_y, const PointerAt& pointer);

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
