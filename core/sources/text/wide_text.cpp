#include "core/sources/text/wide_text.h"

#include <cstdint>
#include <type_traits>

#include "core/base/utf8.h"

namespace kv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Negative values (wchar_t is signed here) become large and so invalid.
std::uint32_t unit_at(std::wstring_view wide, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
}

}  // namespace

std::string wide_to_utf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const std::uint32_t unit = unit_at(wide, i);
    if (is_high_surrogate(unit) && i + 1 < wide.size() && is_low_surrogate(unit_at(wide, i + 1))) {
      const std::uint32_t low = unit_at(wide, i + 1);
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit) || unit > 0x10FFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::wstring utf8_to_wide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    char32_t code_point = lead;
    if (lead >= 0xF0) {
      length = 4;
      code_point = lead & 0x07U;
    } else if (lead >= 0xE0) {
      length = 3;
      code_point = lead & 0x0FU;
    } else if (lead >= 0xC0) {
      length = 2;
      code_point = lead & 0x1FU;
    }
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (code_point >= 0x10000) {
        out.push_back(static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FFU)));
        i += length;
        continue;
      }
    }
    out.push_back(static_cast<wchar_t>(code_point));
    i += length;
  }
  return out;
}

}  // namespace kv
