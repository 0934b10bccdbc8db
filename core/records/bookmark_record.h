// The bookmarks' records: one marked page each, their "bookmarks.json" text
// and the listed form the front end receives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace kv {

struct Bookmark {
  std::uint64_t id = 0;
  std::string anchor;
  std::uint64_t page = 0;       // 0-based
  std::string file_name;        // what relinking recognises a moved book by,
  std::uint64_t file_size = 0;  // together with its size (0 for a folder)
  std::string thumb_base64;     // a JPEG page thumbnail

  bool operator==(const Bookmark&) const = default;
};

struct BookmarkView {
  std::uint64_t id = 0;
  std::string anchor;
  std::uint64_t page = 0;
  std::string file_name;
  std::string thumb_base64;
  bool exists = false;
};

// The whole file text; any failure, one bad bookmark included, is an error
// (the caller takes the empty list).
Result<std::vector<Bookmark>> bookmarks_from_json(std::string_view text);

// An array of objects with keys `id`, `anchor`, `page`, `fileName`,
// `fileSize`, `thumbBase64`.
void write_bookmarks(JsonWriter& writer, const std::vector<Bookmark>& bookmarks);

// An object with keys `id`, `anchor`, `page`, `fileName`, `thumbBase64`,
// `exists`.
void write_bookmark_view(JsonWriter& writer, const BookmarkView& view);
void write_bookmark_views(JsonWriter& writer, const std::vector<BookmarkView>& views);

}  // namespace kv
