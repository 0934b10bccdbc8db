// Opening a book with the steps that reach beyond the sources: the saved page
// from the history, relinking moved bookmarks, emptying the imaging caches and
// starting the thumbnail job. Called on the blocking pool.
#pragma once

#include <functional>
#include <string>

#include "core/base/result.h"
#include "core/sources/book/open_book.h"

namespace kv {

// Runs background work without waiting for it: the thumbnail job goes to the
// blocking pool, which lives above this layer.
using StartBackground = std::function<void(std::function<void()> work)>;

Result<OpenResult> open_archive(const std::string& path, bool reset,
                                const StartBackground& start_background);
Result<OpenResult> open_folder(const std::string& path, bool recursive, bool reset,
                               const StartBackground& start_background);

}  // namespace kv
