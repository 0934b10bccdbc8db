/*
 * Calls glibc's malloc_trim with zero padding, releasing free heap memory.
 */
#include "core/sources/book/freed_memory.h"

#include <malloc.h>

namespace kv {

void return_freed_memory() { malloc_trim(0); }

}  // namespace kv
