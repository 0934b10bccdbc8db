// The text files enclosed in the current book, and reading one of them.
#pragma once

#include <string>
#include <vector>

#include "core/base/result.h"

namespace kv {

// Enclosed text names in natural order; none when no book is open. Only the
// outer archive is searched, and only the folder itself for a folder book.
Result<std::vector<std::string>> list_archive_texts_task();

// The enclosed text `name`, decoded; "アーカイブが開かれていません" without a book.
Result<std::string> read_archive_text_task(const std::string& name);

}  // namespace kv
