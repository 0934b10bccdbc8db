#include "shell/embedded_files.h"

#include <algorithm>

#include "shell/brotli_decode.h"

namespace kv::shell {

// Defined by the generated table, sorted by path.
extern const EmbeddedFile kEmbeddedFileTable[];
extern const std::size_t kEmbeddedFileCount;

std::span<const EmbeddedFile> embedded_files() { return {kEmbeddedFileTable, kEmbeddedFileCount}; }

const EmbeddedFile* find_embedded_file(std::string_view path) {
  auto files = embedded_files();
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == files.end() || it->path != path) return nullptr;
  return &*it;
}

Result<Bytes> decode_embedded_file(const EmbeddedFile& file) {
  return brotli_decode({file.data, file.size});
}

}  // namespace kv::shell
