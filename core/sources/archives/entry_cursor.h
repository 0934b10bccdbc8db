// A decoder kept open on one Rar or 7z book file, moving forward through its
// entries in archive order, so that reading the next entry continues where the
// last read stopped instead of starting the archive again. One thread at a
// time; a cursor that failed is dropped, never used again.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/base/bytes.h"
#include "core/base/result.h"

namespace kv {

struct CursorEntry {
  std::string name;
  // Whether a read by this name may stop here: a 7z read passes directories,
  // a Rar read stops at any header of that name.
  bool matchable = true;
};

class EntryCursor {
 public:
  virtual ~EntryCursor() = default;

  // Moves to the next entry, passing over the data of the current one unless
  // it was read; nullopt past the last entry. Errors are the reader's texts.
  virtual Result<std::optional<CursorEntry>> next() = 0;

  // Decodes the current entry's data whole (at most kMaxEntryBytes).
  virtual Result<Bytes> read() = 0;

  // Passing an entry costs as much as decoding it (a solid archive), so the
  // entries passed are better decoded and kept.
  virtual bool passing_decodes() const = 0;

  // Whether the archive may be solid, and so the pages read are worth keeping:
  // going back to one would cost a walk of its block. Rar tells; a 7z cursor
  // cannot rule it out until it sees a pass.
  virtual bool may_be_solid() const = 0;
};

// Cursors at the first entry. Failures are the reader's texts.
Result<std::unique_ptr<EntryCursor>> open_7z_cursor(const std::filesystem::path& path);
Result<std::unique_ptr<EntryCursor>> open_rar_cursor(const std::filesystem::path& path);

}  // namespace kv
