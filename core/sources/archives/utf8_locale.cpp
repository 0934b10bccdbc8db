#include "core/sources/archives/utf8_locale.h"

#include <locale.h>

#include <clocale>

namespace kv {

void use_utf8_ctype_locale() {
  // Made once and never freed: threads keep using it until they end.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  thread_local bool done = false;
  if (done || utf8 == locale_t{}) return;
  uselocale(utf8);
  done = true;
}

}  // namespace kv
