// Mapping the memory a large write is about to fill in one call to the
// kernel, instead of taking one page fault per page, and in huge pages where
// the range holds whole ones; faults and small mappings are dear, most of all
// in a virtual machine. Only a hint: nothing fails, nothing is reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// Maps the whole pages inside [data, data + size), which must be writable
// memory of the caller's; pages the range covers only in part fault as usual.
// Ranges under a few pages are left alone, where the call would cost more.
void prefault_for_write(std::uint8_t* data, std::size_t size);

}  // namespace kv
