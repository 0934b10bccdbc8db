// The front end's files, stored inside the program as Brotli streams and looked
// up by their exact request path ("/index.html").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv::shell {

struct EmbeddedFile {
  std::string_view path;
  const std::uint8_t* data;  // one complete Brotli stream
  std::size_t size;
};

// Every embedded file, ordered by path.
std::span<const EmbeddedFile> embedded_files();

// The file stored under exactly `path`, or null.
const EmbeddedFile* find_embedded_file(std::string_view path);

// The file's original bytes.
Result<Bytes> decode_embedded_file(const EmbeddedFile& file);

}  // namespace kv::shell
