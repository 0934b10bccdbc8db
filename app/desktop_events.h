// The window's drag-and-drop events on their way to the page, which fetches
// them with a long-poll of /shell/events. Main thread only.
#pragma once

#include "shell/command_bridge.h"
#include "shell/shell_events.h"

namespace kv::app {

class DesktopEvents {
 public:
  // Hands the event to a waiting poll, or queues it for the next one.
  void push(Json event);
  // Answers at once when events are queued; otherwise the poll waits for the
  // next event. A newer poll releases an older one with no events.
  void poll(shell::HttpReplySink reply);

 private:
  void answer_waiting();

  shell::ShellEventQueue queue_;
  shell::HttpReplySink waiting_;
};

}  // namespace kv::app
