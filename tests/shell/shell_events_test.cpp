/*
 * Tests the queue of shell events that the page collects. Drag and mouse events are pushed as
 * JSON, and take_all returns them in order and empties the queue. Adjacent drag-over events
 * collapse to the latest, mouse events never merge, and past 256 events the oldest are dropped.
 * The last test checks which link schemes count as external.
 */
#include "shell/shell_events.h"

#include <gtest/gtest.h>

#include "shell/external_link.h"

namespace kv::shell {
namespace {

TEST(ShellEventQueue, KeepsOrderAndOnlyTheLatestOfARunOfOverEvents) {
  ShellEventQueue queue;
  queue.push(drag_enter_event({"/books/a.cbz"}, 1, 2));
  queue.push(drag_over_event(3, 4));
  // This over directly follows another, so it replaces it and only the position 5, 6 remains.
  queue.push(drag_over_event(5, 6));
  queue.push(drag_drop_event({"/books/a.cbz", "/books/b.cbz"}, 7, 8));
  queue.push(drag_leave_event());

  Json events = queue.take_all();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(events, Json::parse(R"([
    {"type":"enter","paths":["/books/a.cbz"],"position":{"x":1,"y":2}},
    {"type":"over","position":{"x":5,"y":6}},
    {"type":"drop","paths":["/books/a.cbz","/books/b.cbz"],"position":{"x":7,"y":8}},
    {"type":"leave"}
  ])"));
  // Draining an empty queue returns an empty array, not null.
  EXPECT_EQ(queue.take_all(), Json::array());
}

// A web view's mouse events, in the order they happened and each whole: the
// page replays them as DOM events, where a press merged into a later one
// would leave a button held.
TEST(ShellEventQueue, KeepsEveryMouseEventInOrder) {
  ShellEventQueue queue;
  queue.push(mouse_button_event(true, kBackButton, {10, 20, 8, false}));
  queue.push(wheel_event(0, -1, {11, 21, 8, false}));
  queue.push(wheel_event(0.5, -1.5, {11, 21, 8, true}));
  // These over events stay separate because a mouseup lies between them. Wheel events with the
  // same position are not merged either.
  queue.push(drag_over_event(1, 2));
  queue.push(mouse_button_event(false, kBackButton, {12, 22, 0, false}));
  queue.push(drag_over_event(3, 4));
  // The back and forward buttons come out as buttons 3 and 4, and the buttons mask passes through
  // unchanged.
  queue.push(mouse_button_event(true, kForwardButton, {0, 0, 17, false}));

  EXPECT_EQ(queue.take_all(), Json::parse(R"([
    {"type":"mousedown","button":3,"buttons":8,"position":{"x":10,"y":20},"ctrlKey":false},
    {"type":"wheel","deltaX":0.0,"deltaY":-1.0,"buttons":8,"position":{"x":11,"y":21},
     "ctrlKey":false},
    {"type":"wheel","deltaX":0.5,"deltaY":-1.5,"buttons":8,"position":{"x":11,"y":21},
     "ctrlKey":true},
    {"type":"over","position":{"x":1,"y":2}},
    {"type":"mouseup","button":3,"buttons":0,"position":{"x":12,"y":22},"ctrlKey":false},
    {"type":"over","position":{"x":3,"y":4}},
    {"type":"mousedown","button":4,"buttons":17,"position":{"x":0,"y":0},"ctrlKey":false}
  ])"));
}

TEST(ShellEventQueue, DropsTheOldestPastItsLimit) {
  ShellEventQueue queue;
  // Of the 1000 pushes, the last 256 are kept, so the oldest left is 1000 − 256 = 744.
  for (int i = 0; i < 1000; ++i) queue.push(drag_drop_event({std::to_string(i)}, 0, 0));
  Json events = queue.take_all();
  ASSERT_EQ(events.size(), 256u);
  EXPECT_EQ(events.front()["paths"][0], "744");
  EXPECT_EQ(events.back()["paths"][0], "999");
}

TEST(ExternalLink, OnlySchemesTheSystemHandles) {
  for (const char* url :
       {"http://example.org/", "HTTPS://example.org/", "mailto:a@b.c", "tel:+123"}) {
    EXPECT_TRUE(is_external_link(url)) << url;
  }
  // A scheme must match exactly, so "httpx" is refused. Relative and empty URLs are refused too.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/",
                          "httpx://a", "/relative", ""}) {
    EXPECT_FALSE(is_external_link(url)) << url;
  }
}

}  // namespace
}  // namespace kv::shell
