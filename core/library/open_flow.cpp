#include "core/library/open_flow.h"

#include "core/records/history_store.h"

namespace kv {

namespace {

std::optional<std::uint64_t> saved_page_of(const std::string& anchor) {
  return history_store().saved_page(anchor);
}

// Moved bookmarks are relinked here once bookmarks are kept.
void relink_moved_bookmarks(const std::string& /*path*/) {}

// The thumbnail and resized-page caches are emptied here once imaging has them.
void empty_imaging_caches() {}

// The background thumbnail job starts here once imaging has it.
void start_thumbnail_job(std::uint64_t /*generation*/) {}

void after_install(std::uint64_t generation) {
  empty_imaging_caches();
  start_thumbnail_job(generation);
}

OpenSteps library_steps() {
  return OpenSteps{saved_page_of, relink_moved_bookmarks, after_install};
}

}  // namespace

Result<OpenResult> open_archive(const std::string& path, bool reset) {
  return open_archive_task(path, reset, library_steps());
}

Result<OpenResult> open_folder(const std::string& path, bool recursive, bool reset) {
  return open_folder_task(path, recursive, reset, library_steps());
}

}  // namespace kv
