#include "app/page_timing.h"

#include <cstdlib>

namespace kv::app {
namespace {

// Runs before the page's own script: the flag tells the page to make its
// marks. Epoch times let a benchmark put them beside its own clock.
constexpr const char* kMarkLogger = R"js(
window.korvelanthPageTiming = true;
new PerformanceObserver((list) => {
  for (const mark of list.getEntries()) {
    console.log(`page-timing ${mark.name} ${(performance.timeOrigin + mark.startTime).toFixed(1)}`);
  }
}).observe({ type: 'mark', buffered: true });
)js";

}  // namespace

void log_page_timing_if_asked(WebKitWebView* web_view) {
  const char* asked = std::getenv("KORVELANTH_PAGE_TIMING");
  if (asked == nullptr || *asked == '\0') return;
  webkit_settings_set_enable_write_console_messages_to_stdout(
      webkit_web_view_get_settings(web_view), TRUE);
  WebKitUserScript* script =
      webkit_user_script_new(kMarkLogger, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(web_view),
                                         script);
  webkit_user_script_unref(script);
}

}  // namespace kv::app
