// Opening a book with the steps that reach beyond the sources: the saved page
// from the history, relinking moved bookmarks, emptying the imaging caches and
// starting the thumbnail job. Called on the blocking pool.
#pragma once

#include <string>

#include "core/base/result.h"
#include "core/sources/open_book.h"

namespace kv {

Result<OpenResult> open_archive(const std::string& path, bool reset);
Result<OpenResult> open_folder(const std::string& path, bool recursive, bool reset);

}  // namespace kv
