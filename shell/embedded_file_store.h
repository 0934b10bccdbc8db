// The embedded files as they are served: each file's stored Brotli stream, or
// its original bytes decoded once. Both are made on a file's first request and
// kept until the process ends, so what is held is bounded by what is embedded.
#pragma once

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "shell/embedded_files.h"

namespace kv::shell {

enum class FileEncoding { kIdentity, kBrotli };

// `file` in `encoding`: the stored stream for kBrotli, the decoded bytes for
// kIdentity. `file` must be an entry of embedded_files().
Result<SharedBytes> embedded_file_bytes(const EmbeddedFile& file, FileEncoding encoding);

}  // namespace kv::shell
