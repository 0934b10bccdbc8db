#include "app/desktop_events.h"

namespace kv::app {

void DesktopEvents::push(Json event) {
  queue_.push(std::move(event));
  if (waiting_) answer_waiting();
}

void DesktopEvents::poll(shell::HttpReplySink reply) {
  if (waiting_) answer_waiting();
  waiting_ = std::move(reply);
  if (!queue_.empty()) answer_waiting();
}

void DesktopEvents::answer_waiting() {
  shell::HttpReplySink reply = std::move(waiting_);
  waiting_ = nullptr;
  reply(shell::json_reply(queue_.take_all().dump()));
}

}  // namespace kv::app
