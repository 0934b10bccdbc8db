// Running one piece of work on a thread with a stack of a chosen size.
#pragma once

#include <cstddef>
#include <functional>

namespace kv::app {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to
// finish. False, with `work` not run, when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace kv::app
