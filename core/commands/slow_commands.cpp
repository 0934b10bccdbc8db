/*
 * The slow commands' entry functions: each decodes its named arguments through with_args, calls
 * one operation of the book, imaging, folder, text or library code, and turns that operation's
 * Result into a reply with reply_with, so an operation's error text reaches the caller unchanged.
 * run_slow_command runs any such entry as a job on a blocking pool and answers on the call's reply
 * channel. The two open commands also give their operation a way to start background thumbnail
 * work on the process-wide pool.
 */
#include "core/commands/slow_commands.h"

#include <memory>

#include "core/commands/decode_arg.h"
#include "core/commands/replies.h"
#include "core/imaging/page_dims.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/library/open_flow.h"
#include "core/library/settings_change.h"
#include "core/library/thumbnail_records.h"
#include "core/sources/book/current_book.h"
#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_read_ahead.h"
#include "core/sources/folders/folders.h"
#include "core/sources/folders/tree_entry.h"
#include "core/sources/text/archive_texts.h"
#include "core/sources/text/texts.h"

namespace kv {

namespace {

using Text = std::string;
using U64 = std::uint64_t;
using U32 = std::uint32_t;
// A thumbnail the front end made, or none: the page's own then.
using Thumb = std::optional<CheckedThumbnail>;

// The one encoder both open commands share, so a folder and an archive answer in the same JSON
// shape.
CommandReply open_result_reply(const OpenResult& result) {
  return CommandReply::json(open_result_json(result));
}

// Background work of an open (the thumbnail job): nothing awaits it and its
// outcome is not looked at.
void start_on_blocking_pool(std::function<void()> work) {
  // The failure handler discards its text, so a failed thumbnail job shows up in no reply.
  process_blocking_pool().submit(std::move(work), [](const std::string& /*failure*/) {});
}

}  // namespace

// The call is moved into a shared_ptr because both the job and its failure handler need its reply
// channel, and the pool may run either one after this function has returned.
void run_slow_command(BlockingPool& pool, CommandCall&& call, CommandEntry entry) {
  // Shared by the job and its failure handler; the channel answers once.
  auto shared = std::make_shared<CommandCall>(std::move(call));
  // `entry` is captured by value, so the job does not depend on the caller's copy.
  pool.submit([shared, entry] { shared->reply.send(entry(*shared)); },
              [shared](std::string failure) {
                // Sent in place of the entry's reply when the job fails, so the caller still gets
                // an answer.
                shared->reply.send(CommandReply::error(std::move(failure)));
              });
}

CommandReply cmd_get_page(const CommandCall& call) {
  return with_args<U64>(call, {"index"}, [](U64 index) {
    // Read before the load, so the read-ahead is tagged with the book that was current when the
    // page was asked for; read afterwards, it could tag a page of a replaced book with the newer
    // book's generation.
    const std::uint64_t generation = current_book_generation();
    auto bytes = load_page_bytes(index);
    // The next page decodes while this one's reply goes out.
    if (bytes) page_read_ahead().after_read(generation, index);
    return reply_with(std::move(bytes), CommandReply::bytes);
  });
}

CommandReply cmd_get_thumbnail(const CommandCall& call) {
  return with_args<U64>(call, {"index"}, [](U64 index) {
    // A failed thumbnail goes back as the operation's error, the same as a failed page.
    return reply_with(page_thumbnail(index), CommandReply::bytes);
  });
}

CommandReply cmd_get_page_dims(const CommandCall& call) {
  return with_args<U64>(call, {"index"}, [](U64 index) {
    return reply_with(get_page_dims_task(index), [](const PageDims& dims) {
      JsonWriter writer;
      // Positional rather than named: for example, a 1200 by 1800 still page gives
      // [1200,1800,false].
      writer.begin_array().uint(dims.width).uint(dims.height).boolean(dims.is_gif).end_array();
      return json_reply(std::move(writer));
    });
  });
}

CommandReply cmd_get_page_resized(const CommandCall& call) {
  return with_args<U64, U32, U32>(
      call, {"index", "width", "height"}, [](U64 index, U32 width, U32 height) {
        return reply_with(
            get_page_resized_task(index, width, height, current_resize_options),
            [](Bytes jpeg) { return CommandReply::bytes(share_bytes(std::move(jpeg))); });
      });
}

CommandReply cmd_open_archive(const CommandCall& call) {
  return with_args<Text, bool>(call, {"path", "reset"}, [](const Text& path, bool reset) {
    // start_on_blocking_pool lets the open schedule its thumbnail job without delaying this reply.
    return reply_with(open_archive(path, reset, start_on_blocking_pool), open_result_reply);
  });
}

CommandReply cmd_open_folder(const CommandCall& call) {
  return with_args<Text, bool, bool>(
      call, {"path", "recursive", "reset"}, [](const Text& path, bool recursive, bool reset) {
        // Same path as the archive open, with `recursive` passed on to the folder scan.
        return reply_with(open_folder(path, recursive, reset, start_on_blocking_pool),
                          open_result_reply);
      });
}

CommandReply cmd_list_volumes(const CommandCall& call) {
  return with_args<Text>(call, {"anchor"}, [](const Text& anchor) {
    return reply_with(list_volumes_task(anchor), string_list_reply);
  });
}

CommandReply cmd_has_subfolders(const CommandCall& call) {
  return with_args<Text>(call, {"path"}, [](const Text& path) {
    // flag_reply carries the yes-or-no result.
    return reply_with(has_subfolders_task(path), flag_reply);
  });
}

CommandReply cmd_list_tree_dir(const CommandCall& call) {
  return with_args<Text>(call, {"path"}, [](const Text& path) {
    return reply_with(list_tree_dir_task(path), [](const std::vector<TreeEntry>& rows) {
      // The entries are encoded by tree_entries_json.
      return CommandReply::json(tree_entries_json(rows));
    });
  });
}

CommandReply cmd_read_text_file(const CommandCall& call) {
  return with_args<Text>(call, {"path"}, [](const Text& path) {
    return reply_with(read_text_file_task(path), text_reply);
  });
}

CommandReply cmd_read_file_bytes(const CommandCall& call) {
  return with_args<Text>(call, {"path"}, [](const Text& path) {
    // The file's bytes go into the reply as is, with no text decoding.
    return reply_with(read_file_bytes_task(path),
                      [](Bytes file) { return CommandReply::bytes(share_bytes(std::move(file))); });
  });
}

// Nothing to decode, so with_args is skipped and the call is unused.
CommandReply cmd_list_archive_texts(const CommandCall& /*call*/) {
  return reply_with(list_archive_texts_task(), string_list_reply);
}

CommandReply cmd_read_archive_text(const CommandCall& call) {
  return with_args<Text>(call, {"name"}, [](const Text& name) {
    return reply_with(read_archive_text_task(name), text_reply);
  });
}

CommandReply cmd_add_bookmark(const CommandCall& call) {
  return with_args<Text, U64, Thumb>(
      call, {"anchor", "page", "thumb"}, [](const Text& anchor, U64 page, const Thumb& thumb) {
        // A successful add replies with the stored bookmark as JSON, written by
        // write_bookmark_view.
        return reply_with(add_bookmark_task(anchor, page, thumb), [](const BookmarkView& bookmark) {
          JsonWriter writer;
          write_bookmark_view(writer, bookmark);
          return json_reply(std::move(writer));
        });
      });
}

CommandReply cmd_add_to_shelf(const CommandCall& call) {
  return with_args<Text, U64, Thumb>(
      call, {"anchor", "page", "thumb"}, [](const Text& anchor, U64 page, const Thumb& thumb) {
        // A Status carries no value for reply_with to encode, so the error is forwarded by hand
        // and success replies null.
        const Status added = add_to_shelf_task(anchor, page, thumb);
        return added ? null_reply() : CommandReply::error(added.error());
      });
}

}  // namespace kv
