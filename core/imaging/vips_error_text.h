// The image library's error messages as this program passes them on: without
// the trailing line break the library adds.
#pragma once

#include <string>
#include <vips/vips8>

namespace kv {

std::string vips_error_text(const vips::VError& error);

// The message a failed C call left in the library's error buffer, which is
// emptied.
std::string take_vips_error();

}  // namespace kv
