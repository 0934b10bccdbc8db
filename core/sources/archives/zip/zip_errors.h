// The Zip reader's message forms. Every failure of the reader is one of these.
#pragma once

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace kv::zip {

inline constexpr std::string_view kFileNotFound = "specified file not found in archive";
inline constexpr std::string_view kPasswordRequired = "Password required to decrypt file";
inline constexpr std::string_view kMethodNotSupported = "Compression method not supported";

// What callers of the listing put before the system's and the reader's texts.
inline constexpr std::string_view kCannotOpenFile = "ファイルを開けません: ";
inline constexpr std::string_view kCannotReadZip = "Zipを読めません: ";

inline Error io_error(std::string_view detail) { return Err("i/o error: " + std::string(detail)); }
inline Error invalid_archive(std::string_view detail) {
  return Err("invalid Zip archive: " + std::string(detail));
}
inline Error unsupported_archive(std::string_view detail) {
  return Err("unsupported Zip archive: " + std::string(detail));
}

}  // namespace kv::zip
