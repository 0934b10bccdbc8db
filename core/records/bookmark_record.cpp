/*
 * Describes the bookmark records to the shared field reader and writer. One table, with fileSize,
 * is for the stored file. The other, with exists instead of fileSize, is the view sent to the
 * front end. Every function here parses or writes through one of these tables, so each key's name
 * and position are fixed here alone.
 */
#include "core/records/bookmark_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

// The order is both the written key order and the order of the array form. No field has a default,
// so every key is required when reading.
const std::array<RecordField<Bookmark>, 6> kBookmarkFields = {{
    record_field<&Bookmark::id>("id"),
    record_field<&Bookmark::anchor>("anchor"),
    record_field<&Bookmark::page>("page"),
    record_field<&Bookmark::file_name>("fileName"),
    record_field<&Bookmark::file_size>("fileSize"),
    record_field<&Bookmark::thumb_base64>("thumbBase64"),
}};

const std::array<RecordField<BookmarkView>, 6> kBookmarkViewFields = {{
    record_field<&BookmarkView::id>("id"),
    record_field<&BookmarkView::anchor>("anchor"),
    record_field<&BookmarkView::page>("page"),
    record_field<&BookmarkView::file_name>("fileName"),
    record_field<&BookmarkView::thumb_base64>("thumbBase64"),
    record_field<&BookmarkView::exists>("exists"),
}};

}  // namespace

Result<std::vector<Bookmark>> bookmarks_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  // One malformed bookmark makes read_record_list fail the whole list.
  return read_record_list(*tree, kBookmarkFields);
}

void write_bookmarks(JsonWriter& writer, const std::vector<Bookmark>& bookmarks) {
  write_record_list(writer, bookmarks, kBookmarkFields);
}

void write_bookmark_view(JsonWriter& writer, const BookmarkView& view) {
  write_record(writer, view, kBookmarkViewFields);
}

void write_bookmark_views(JsonWriter& writer, const std::vector<BookmarkView>& views) {
  write_record_list(writer, views, kBookmarkViewFields);
}

}  // namespace kv
