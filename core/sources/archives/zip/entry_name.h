// Entry names as text. A name whose flag bit 11 is set is UTF-8 (ill-formed
// parts become U+FFFD). The names without the flag are read in one encoding
// chosen for the whole archive, since archivers write them in the local code
// page of the system that made the archive: UTF-8 when every one of them is
// valid UTF-8; else Shift_JIS (as texts decode it) when every one decodes as
// Shift_JIS without error and the text decoding's character-set detector
// names Shift_JIS for all of them together; else code page 437.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::zip {

enum class UnflaggedEncoding { kUtf8, kShiftJis, kCp437 };

struct RawName {
  std::string_view bytes;
  bool utf8_flag = false;
};

// The encoding of the names without the flag, from those names alone.
UnflaggedEncoding choose_unflagged_encoding(const std::vector<std::string_view>& unflagged);

// The names as text, in the order given.
std::vector<std::string> decode_entry_names(const std::vector<RawName>& names);

}  // namespace kv::zip
