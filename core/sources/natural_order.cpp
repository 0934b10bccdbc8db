#include "core/sources/natural_order.h"

#include <algorithm>
#include <cstdint>

#include "core/base/ascii.h"
#include "core/base/utf8.h"

namespace kv {

namespace {

using u128 = unsigned __int128;

bool is_digit_byte(std::string_view s, std::size_t pos) { return s[pos] >= '0' && s[pos] <= '9'; }

struct DigitRun {
  u128 number;
  std::size_t length;
};

// The maximal digit run at `pos`; its number is 0 when it exceeds 2^128 - 1.
DigitRun digit_run_at(std::string_view s, std::size_t pos) {
  constexpr u128 kMax = ~u128{0};
  u128 number = 0;
  bool overflow = false;
  std::size_t end = pos;
  for (; end < s.size() && is_digit_byte(s, end); ++end) {
    const auto digit = static_cast<unsigned>(s[end] - '0');
    if (overflow) continue;
    if (number > (kMax - digit) / 10) {
      overflow = true;
      continue;
    }
    number = number * 10 + digit;
  }
  return {overflow ? 0 : number, end - pos};
}

bool is_continuation(std::string_view s, std::size_t pos) {
  return pos < s.size() && (static_cast<std::uint8_t>(s[pos]) & 0xC0) == 0x80;
}

// A position before which a and b are byte for byte the same and at which the
// walk over both would be at the start of a character that is not inside a
// digit run. Every byte that is not a continuation byte starts a character,
// ill-formed input included, so stepping back to one keeps the walk in step.
std::size_t common_start(std::string_view a, std::string_view b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t pos = 0;
  while (pos < limit && a[pos] == b[pos]) ++pos;
  while (pos > 0 && (is_continuation(a, pos) || is_continuation(b, pos))) --pos;
  while (pos > 0 && is_digit_byte(a, pos - 1)) --pos;
  return pos;
}

template <std::size_t N>
bool ends_with_any(std::string_view name, const std::string_view (&suffixes)[N]) {
  for (std::string_view suffix : suffixes) {
    if (ends_with_ascii_nocase(name, suffix)) return true;
  }
  return false;
}

constexpr std::string_view kImageExtensions[] = {".jpg", ".jpeg", ".png", ".webp",
                                                 ".gif", ".avif", ".bmp"};
constexpr std::string_view kArchiveExtensions[] = {".zip", ".cbz", ".rar", ".cbr", ".7z", ".cb7"};
constexpr std::string_view kTextExtensions[] = {".txt", ".md"};

}  // namespace

std::weak_ordering natural_compare(std::string_view a, std::string_view b) {
  // Full paths share long prefixes: skip the bytes both have in common, then
  // step back to where the character walk would stand there.
  std::size_t i = common_start(a, b);
  std::size_t j = i;
  for (;;) {
    if (j == b.size())
      return i == a.size() ? std::weak_ordering::equivalent : std::weak_ordering::greater;
    if (i == a.size()) return std::weak_ordering::less;
    if (is_digit_byte(a, i) && is_digit_byte(b, j)) {
      const DigitRun x = digit_run_at(a, i);
      const DigitRun y = digit_run_at(b, j);
      if (x.number != y.number) {
        return x.number < y.number ? std::weak_ordering::less : std::weak_ordering::greater;
      }
      if (x.length != y.length) {
        return x.length < y.length ? std::weak_ordering::less : std::weak_ordering::greater;
      }
      i += x.length;
      j += y.length;
      continue;
    }
    const Utf8Char x = decode_utf8_char(a, i);
    const Utf8Char y = decode_utf8_char(b, j);
    const char32_t cx = ascii_lower(x.code_point);
    const char32_t cy = ascii_lower(y.code_point);
    if (cx != cy) return cx < cy ? std::weak_ordering::less : std::weak_ordering::greater;
    i += x.length;
    j += y.length;
  }
}

void sort_names_natural(std::vector<std::string>& names) {
  sort_natural_by(names, [](const std::string& name) -> std::string_view { return name; });
}

bool is_image_name(std::string_view name) { return ends_with_any(name, kImageExtensions); }

bool is_archive_name(std::string_view name) { return ends_with_any(name, kArchiveExtensions); }

bool is_text_name(std::string_view name) { return ends_with_any(name, kTextExtensions); }

bool is_macos_metadata_name(std::string_view name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find_first_of("/\\", start);
    const std::string_view component = name.substr(start, end - start);
    if (end == std::string_view::npos) return component.starts_with("._");
    if (component == "__MACOSX") return true;
    start = end + 1;
  }
}

bool is_page_name(std::string_view name) {
  return is_image_name(name) && !is_macos_metadata_name(name);
}

std::string_view entry_kind(std::string_view name, bool is_dir) {
  if (is_dir) return "folder";
  if (is_archive_name(name)) return "archive";
  if (is_image_name(name)) return "image";
  if (ends_with_ascii_nocase(name, ".pdf")) return "pdf";
  if (is_text_name(name)) return "text";
  return "other";
}

}  // namespace kv
