#include "app/run.h"

#include <iostream>
#include <optional>
#include <thread>

#include "app/app_context.h"
#include "app/large_stack_thread.h"
#include "app/shell.h"
#include "core/imaging/vips_runtime.h"
#include "core/sources/book/book_temp_dir.h"

namespace kv::app {
namespace {

constexpr std::size_t kContextStackBytes = std::size_t{8} * 1024 * 1024;
// The status a start-up failure ends the process with.
constexpr int kStartupFailure = 101;

}  // namespace

int run() {
  std::optional<Result<AppContext>> context;
  if (!run_on_thread_with_stack(kContextStackBytes, [&] { context = build_app_context(); })) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return kStartupFailure;
  }
  if (!context->ok()) {
    std::cerr << "error while building the application context: " << context->error() << "\n";
    return kStartupFailure;
  }
  // The image library loads its modules when it starts. Started by a pool
  // thread while the process exits, it would load them into libraries already
  // torn down (an abort inside the OpenMP runtime), so it is started here,
  // beside the window, and the start is awaited before the exit. A failure is
  // reported by each imaging call.
  std::thread vips_start([] { (void)ensure_vips(); });
  const int status = run_shell(context->value());
  vips_start.join();
  // Pool threads may still be working; the process-wide state they use is
  // never destroyed, so returning from main is safe.
  remove_process_temp_dir();
  return status;
}

}  // namespace kv::app
