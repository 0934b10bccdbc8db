// Timing of the page's own steps for the benchmarks, off unless asked for.
#pragma once

#include <webkit2/webkit2.h>

namespace kv::app {

// When the environment variable KORVELANTH_PAGE_TIMING is set and not empty,
// the page is asked to mark its start-up steps, and each mark is written to
// standard error as it is made, on a line ending in "page-timing <name>
// <epoch milliseconds>", among the page's other console messages. Otherwise
// nothing changes.
void log_page_timing_if_asked(WebKitWebView* web_view);

}  // namespace kv::app
