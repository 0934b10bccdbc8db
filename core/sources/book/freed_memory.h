// Handing memory the allocator keeps after a large free back to the system:
// a book's kept pages and decoder buffers are many blocks of a few MiB, which
// the allocator would otherwise hold on to for the next book.
#pragma once

namespace kv {

// Returns the free memory of every allocator arena to the system. Costs a
// walk over the arenas; meant for after a book is dropped, not per page.
void return_freed_memory();

}  // namespace kv
