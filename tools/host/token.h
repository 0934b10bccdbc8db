// The per-run secret that every request to the command host must carry.
#pragma once

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace kv::host {

// 32 bytes from the kernel's random source, as 64 lower-case hex digits.
Result<std::string> make_token();

// Compares in time that depends only on the lengths, so that a guess learns
// nothing from how long the refusal took.
bool same_token(std::string_view a, std::string_view b);

}  // namespace kv::host
