// The archive libraries convert names through the C library's multibyte
// functions, which only handle non-ASCII text under a UTF-8 LC_CTYPE.
#pragma once

namespace kv {

// Sets LC_CTYPE to "C.UTF-8" the first time it is called; later calls do
// nothing.
void use_utf8_ctype_locale();

}  // namespace kv
