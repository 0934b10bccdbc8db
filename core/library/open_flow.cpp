/*
 * Connects the library's stores and imaging caches to the book-opening tasks. open_archive and
 * open_folder each build an OpenSteps from four hooks and pass it to the matching open task. The
 * hooks are: look up the saved page in the history, relink moved bookmarks, clean up after
 * install, and start background work. The after-install hook empties both image caches and resets
 * thumbnail progress before it starts the thumbnail job for the new generation.
 */
#include "core/library/open_flow.h"

#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/imaging/thumbnail_job.h"
#include "core/records/bookmark_store.h"
#include "core/records/history_store.h"

namespace kv {

namespace {

std::optional<std::uint64_t> saved_page_of(const std::string& anchor) {
  return history_store().saved_page(anchor);
}

void relink_moved_bookmarks(const std::string& path) {
  bookmark_store().relink_moved_bookmarks(path);
}

// The caches already refuse the old book's images; emptying frees them. The
// counters go to 0 so the front end's poll waits for the new book's job.
void after_install(std::uint64_t generation, const StartBackground& start_background) {
  thumbnail_cache().clear();
  resized_page_cache().clear();
  reset_thumb_progress();
  // The generation is captured by value, so the job keeps the number it was started for after this
  // call has returned.
  start_background([generation] { thumbnail_generator(generation); });
}

OpenSteps library_steps(const StartBackground& start_background) {
  return OpenSteps{saved_page_of, relink_moved_bookmarks,
                   [&start_background](std::uint64_t generation) {
                     after_install(generation, start_background);
                   },
                   start_background};
}

}  // namespace

Result<OpenResult> open_archive(const std::string& path, bool reset,
                                const StartBackground& start_background) {
  return open_archive_task(path, reset, library_steps(start_background));
}

Result<OpenResult> open_folder(const std::string& path, bool recursive, bool reset,
                               const StartBackground& start_background) {
  return open_folder_task(path, recursive, reset, library_steps(start_background));
}

}  // namespace kv
