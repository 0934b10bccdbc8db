// The archive libraries convert names through the C library's multibyte
// functions, which only handle non-ASCII text under a UTF-8 LC_CTYPE.
#pragma once

namespace kv {

// Gives the calling thread a UTF-8 LC_CTYPE (C.UTF-8, every other category
// "C") through uselocale; the process locale, which GTK sets and other threads
// read, is never changed. The thread keeps it; calling again does nothing.
void use_utf8_ctype_locale();

}  // namespace kv
