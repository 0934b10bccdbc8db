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
  // The image library loads its modules when it starts. Started by a pool
  // thread while the process exits, it would load them into libraries already
  // torn down (an abort inside the OpenMP runtime), so it is started here and
  // awaited. Its start registers types, and GLib's type system takes no
  // registration on two threads at once (a double free inside GTK's start),
  // so it runs beside the context build and ends before GTK starts. A failure
  // is reported by each imaging call.
  std::thread vips_start([] { (void)ensure_vips(); });
  std::optional<Result<AppContext>> context;
  const bool context_built =
      run_on_thread_with_stack(kContextStackBytes, [&] { context = build_app_context(); });
  vips_start.join();
  if (!context_built) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return kStartupFailure;
  }
  if (!context->ok()) {
    std::cerr << "error while building the application context: " << context->error() << "\n";
    return kStartupFailure;
  }
  const int status = run_shell(context->value());
  // Pool threads may still be working; the process-wide state they use is
  // never destroyed, so returning from main is safe.
  remove_process_temp_dir();
  return status;
}

}  // namespace kv::app
