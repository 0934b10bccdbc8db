#include "core/sources/utf8_locale.h"

#include <clocale>
#include <mutex>

namespace kv {

void use_utf8_ctype_locale() {
  static std::once_flag once;
  std::call_once(once, [] { std::setlocale(LC_CTYPE, "C.UTF-8"); });
}

}  // namespace kv
