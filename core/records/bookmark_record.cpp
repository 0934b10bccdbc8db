#include "core/records/bookmark_record.h"

#include <array>

#include "core/records/record_fields.h"

namespace kv {

namespace {

const std::array<RecordField<Bookmark>, 6> kBookmarkFields = {{
    {"id", false,
     [](const RecordNode& node, Bookmark& bookmark) { return read_u64_field(node, bookmark.id); }},
    {"anchor", false,
     [](const RecordNode& node, Bookmark& bookmark) {
       return read_text_field(node, bookmark.anchor);
     }},
    {"page", false,
     [](const RecordNode& node, Bookmark& bookmark) {
       return read_u64_field(node, bookmark.page);
     }},
    {"fileName", false,
     [](const RecordNode& node, Bookmark& bookmark) {
       return read_text_field(node, bookmark.file_name);
     }},
    {"fileSize", false,
     [](const RecordNode& node, Bookmark& bookmark) {
       return read_u64_field(node, bookmark.file_size);
     }},
    {"thumbBase64", false,
     [](const RecordNode& node, Bookmark& bookmark) {
       return read_text_field(node, bookmark.thumb_base64);
     }},
}};

}  // namespace

Result<std::vector<Bookmark>> bookmarks_from_json(std::string_view text) {
  auto tree = parse_record_text(text);
  if (!tree) return std::move(tree).take_error();
  return read_record_list(*tree, kBookmarkFields);
}

void write_bookmarks(JsonWriter& writer, const std::vector<Bookmark>& bookmarks) {
  writer.begin_array();
  for (const Bookmark& bookmark : bookmarks) {
    writer.begin_object()
        .key("id")
        .uint(bookmark.id)
        .key("anchor")
        .string(bookmark.anchor)
        .key("page")
        .uint(bookmark.page)
        .key("fileName")
        .string(bookmark.file_name)
        .key("fileSize")
        .uint(bookmark.file_size)
        .key("thumbBase64")
        .string(bookmark.thumb_base64)
        .end_object();
  }
  writer.end_array();
}

void write_bookmark_view(JsonWriter& writer, const BookmarkView& view) {
  writer.begin_object()
      .key("id")
      .uint(view.id)
      .key("anchor")
      .string(view.anchor)
      .key("page")
      .uint(view.page)
      .key("fileName")
      .string(view.file_name)
      .key("thumbBase64")
      .string(view.thumb_base64)
      .key("exists")
      .boolean(view.exists)
      .end_object();
}

void write_bookmark_views(JsonWriter& writer, const std::vector<BookmarkView>& views) {
  writer.begin_array();
  for (const BookmarkView& view : views) write_bookmark_view(writer, view);
  writer.end_array();
}

}  // namespace kv
