// The shelf's records: one chosen book each, its "shelf.json" text and the
// listed form the front end receives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace kv {

struct ShelfItem {
  std::string anchor;  // the key, compared byte for byte
  std::string file_name;
  std::string thumb_base64;    // a JPEG page thumbnail
  std::uint64_t added_at = 0;  // seconds since 1970

  bool operator==(const ShelfItem&) const = default;
};

struct ShelfView {
  std::string anchor;
  std::string file_name;
  std::string thumb_base64;
  bool exists = false;
};

// The whole file text; any failure, one bad item included, is an error (the
// caller takes the empty shelf).
Result<std::vector<ShelfItem>> shelf_from_json(std::string_view text);

// An array of objects with keys `anchor`, `fileName`, `thumbBase64`, `addedAt`.
void write_shelf(JsonWriter& writer, const std::vector<ShelfItem>& items);

// An array of objects with keys `anchor`, `fileName`, `thumbBase64`, `exists`.
void write_shelf_views(JsonWriter& writer, const std::vector<ShelfView>& views);

}  // namespace kv
