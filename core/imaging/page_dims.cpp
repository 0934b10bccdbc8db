/*
 * Loads a page's bytes and reads only its image header, passing either step's error straight
 * through.
 */
#include "core/imaging/page_dims.h"

#include "core/sources/book/page_bytes.h"

namespace kv {

Result<PageDims> get_page_dims_task(std::uint64_t index) {
  auto page = load_page_bytes(index);
  if (!page) return std::move(page).take_error();
  return read_image_header(**page);
}

}  // namespace kv
