// The text of a failed file-system operation: the system's description of the
// error, a blank and "(os error N)".
#pragma once

#include <string>
#include <system_error>

namespace kv {

std::string os_error_text(int errno_value);

// For system and generic categories the os_error_text of the code; otherwise
// the code's own message.
std::string fs_error_text(const std::error_code& code);

}  // namespace kv
