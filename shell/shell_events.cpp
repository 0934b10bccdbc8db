#include "shell/shell_events.h"

namespace kv::shell {
namespace {

Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

bool is_over(const Json& event) { return event.value("type", "") == "over"; }

}  // namespace

Json drag_enter_event(const std::vector<std::string>& paths, int x, int y) {
  return Json{{"type", "enter"}, {"paths", paths}, {"position", position(x, y)}};
}

Json drag_over_event(int x, int y) { return Json{{"type", "over"}, {"position", position(x, y)}}; }

Json drag_drop_event(const std::vector<std::string>& paths, int x, int y) {
  return Json{{"type", "drop"}, {"paths", paths}, {"position", position(x, y)}};
}

Json drag_leave_event() { return Json{{"type", "leave"}}; }

Json mouse_button_event(bool pressed, int button, const PointerAt& pointer) {
  return Json{{"type", pressed ? "mousedown" : "mouseup"},
              {"button", button},
              {"buttons", pointer.buttons},
              {"position", position(pointer.x, pointer.y)},
              {"ctrlKey", pointer.ctrl}};
}

Json wheel_event(double delta_x, double delta_y, const PointerAt& pointer) {
  return Json{{"type", "wheel"},
              {"deltaX", delta_x},
              {"deltaY", delta_y},
              {"buttons", pointer.buttons},
              {"position", position(pointer.x, pointer.y)},
              {"ctrlKey", pointer.ctrl}};
}

void ShellEventQueue::push(Json event) {
  if (!events_.empty() && is_over(events_.back()) && is_over(event)) {
    events_.back() = std::move(event);
    return;
  }
  if (events_.size() == kLimit) events_.pop_front();
  events_.push_back(std::move(event));
}

Json ShellEventQueue::take_all() {
  Json all = Json::array();
  for (Json& event : events_) all.push_back(std::move(event));
  events_.clear();
  return all;
}

}  // namespace kv::shell
