// A page's size and GIF flag, from its header alone (no pixels are decoded).
// Runs on blocking-pool threads.
#pragma once

#include <cstdint>

#include "core/base/result.h"
#include "core/imaging/page_decoder.h"

namespace kv {

using PageDims = ImageHeader;

// Errors: load_page_bytes's message unchanged, or the library's message alone.
Result<PageDims> get_page_dims_task(std::uint64_t index);

}  // namespace kv
