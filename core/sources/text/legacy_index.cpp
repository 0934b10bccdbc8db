#include "core/sources/text/legacy_index.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kv {
namespace {

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter open_strict(const char* icu_name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(icu_name, &error), &ucnv_close);
  if (U_FAILURE(error)) return Converter(nullptr, &ucnv_close);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return U_FAILURE(error) ? Converter(nullptr, &ucnv_close) : std::move(converter);
}

// The one code point that ICU makes of exactly these bytes, or kUnmapped.
char32_t one_code_point(UConverter* converter, std::span<const std::uint8_t> bytes) {
  if (converter == nullptr) return kUnmapped;
  ucnv_reset(converter);
  UChar units[4];
  UChar* target = units;
  const char* source = reinterpret_cast<const char*>(bytes.data());
  UErrorCode error = U_ZERO_ERROR;
  ucnv_toUnicode(converter, &target, units + 4, &source, source + bytes.size(), nullptr,
                 /*flush=*/true, &error);
  const auto count = static_cast<std::int32_t>(target - units);
  if (U_FAILURE(error) || count == 0) return kUnmapped;
  std::int32_t at = 0;
  UChar32 code_point = 0;
  U16_NEXT(units, at, count, code_point);
  return at == count && !U_IS_SURROGATE(code_point) ? static_cast<char32_t>(code_point) : kUnmapped;
}

struct PairLayout {
  const char* icu_name;
  // Tried for pointers the first converter leaves unmapped or private.
  const char* fallback_icu_name;
  std::uint32_t pointers;
  std::uint32_t trails_per_lead;
  // Trails below `trail_split` start at byte `low_trail`, the rest at `high_trail`.
  std::uint32_t trail_split;
  std::uint8_t low_trail;
  std::uint8_t high_trail;
};

// Shift_JIS bytes reach every jis0208 pointer; the other encodings' leads
// run from 0x81 to 0xFE.
PairLayout layout_of(PairIndex index) {
  switch (index) {
    case PairIndex::kJis0208:
      return {"windows-31j", nullptr, 60 * 188, 188, 0x3F, 0x40, 0x41};
    case PairIndex::kEucKr:
      return {"windows-949", nullptr, 126 * 190, 190, 190, 0x41, 0x41};
    case PairIndex::kBig5:
      return {"windows-950", "Big5-HKSCS", 126 * 157, 157, 0x3F, 0x40, 0x62};
    case PairIndex::kGb18030:
      return {"gb18030", nullptr, 126 * 190, 190, 0x3F, 0x40, 0x41};
  }
  return {};
}

std::uint8_t lead_byte(PairIndex index, std::uint32_t lead) {
  if (index == PairIndex::kJis0208 && lead >= 0x1F) return static_cast<std::uint8_t>(lead + 0xC1);
  return static_cast<std::uint8_t>(lead + 0x81);
}

std::vector<char32_t> read_index(PairIndex index) {
  const PairLayout layout = layout_of(index);
  const Converter converter = open_strict(layout.icu_name);
  const Converter fallback = layout.fallback_icu_name != nullptr
                                 ? open_strict(layout.fallback_icu_name)
                                 : Converter(nullptr, &ucnv_close);
  std::vector<char32_t> table(layout.pointers, kUnmapped);
  for (std::uint32_t pointer = 0; pointer < layout.pointers; ++pointer) {
    const std::uint32_t trail = pointer % layout.trails_per_lead;
    const std::uint8_t bytes[2] = {
        lead_byte(index, pointer / layout.trails_per_lead),
        static_cast<std::uint8_t>(
            trail + (trail < layout.trail_split ? layout.low_trail : layout.high_trail))};
    table[pointer] = one_code_point(converter.get(), bytes);
    // windows-950 gives the Hong Kong pairs private-use code points.
    const bool private_use = table[pointer] >= 0xE000 && table[pointer] <= 0xF8FF;
    if (table[pointer] == kUnmapped || private_use) {
      const char32_t other = one_code_point(fallback.get(), bytes);
      if (other != kUnmapped) table[pointer] = other;
    }
  }
  return table;
}

// Each table is read when first asked for, so a process that meets one
// encoding reads only that one.
const std::vector<char32_t>& table_of(PairIndex index) {
  switch (index) {
    case PairIndex::kJis0208: {
      static const std::vector<char32_t> jis0208 = read_index(index);
      return jis0208;
    }
    case PairIndex::kEucKr: {
      static const std::vector<char32_t> euc_kr = read_index(index);
      return euc_kr;
    }
    case PairIndex::kBig5: {
      static const std::vector<char32_t> big5 = read_index(index);
      return big5;
    }
    case PairIndex::kGb18030:
      break;
  }
  static const std::vector<char32_t> gb18030 = read_index(PairIndex::kGb18030);
  return gb18030;
}

// The four-byte sequences of the Basic Multilingual Plane, pointers 0 to
// 39419, as ICU's gb18030 converter reads them.
std::vector<char32_t> read_gb18030_bmp_ranges() {
  constexpr std::uint32_t kBmpPointers = 39420;
  const Converter converter = open_strict("gb18030");
  std::vector<char32_t> table(kBmpPointers, kUnmapped);
  for (std::uint32_t pointer = 0; pointer < kBmpPointers; ++pointer) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(0x81 + pointer / 12600),
                                   static_cast<std::uint8_t>(0x30 + pointer / 1260 % 10),
                                   static_cast<std::uint8_t>(0x81 + pointer / 10 % 126),
                                   static_cast<std::uint8_t>(0x30 + pointer % 10)};
    table[pointer] = one_code_point(converter.get(), bytes);
  }
  return table;
}

// Where ICU's single-byte tables part from the web's: bytes the web leaves
// unmapped (ICU maps some to the private use area or to Latin-1), and the
// few it maps otherwise.
struct ByteMapping {
  const char* icu_name;
  std::uint8_t first;
  std::uint8_t last;
  char32_t code_point;
};

constexpr ByteMapping kWebMappings[] = {
    {"ISO-8859-3", 0xA5, 0xA5, kUnmapped},   {"ISO-8859-3", 0xAE, 0xAE, kUnmapped},
    {"ISO-8859-3", 0xBE, 0xBE, kUnmapped},   {"ISO-8859-3", 0xC3, 0xC3, kUnmapped},
    {"ISO-8859-3", 0xD0, 0xD0, kUnmapped},   {"ISO-8859-3", 0xE3, 0xE3, kUnmapped},
    {"ISO-8859-3", 0xF0, 0xF0, kUnmapped},   {"ISO-8859-6", 0xA1, 0xA3, kUnmapped},
    {"ISO-8859-6", 0xA5, 0xAB, kUnmapped},   {"ISO-8859-6", 0xAE, 0xBA, kUnmapped},
    {"ISO-8859-6", 0xBC, 0xBE, kUnmapped},   {"ISO-8859-6", 0xC0, 0xC0, kUnmapped},
    {"ISO-8859-6", 0xDB, 0xDF, kUnmapped},   {"ISO-8859-6", 0xF3, 0xFF, kUnmapped},
    {"ISO-8859-7", 0xAE, 0xAE, kUnmapped},   {"ISO-8859-7", 0xD2, 0xD2, kUnmapped},
    {"ISO-8859-7", 0xFF, 0xFF, kUnmapped},   {"ISO-8859-8", 0xA1, 0xA1, kUnmapped},
    {"ISO-8859-8", 0xBF, 0xDE, kUnmapped},   {"ISO-8859-8", 0xFB, 0xFC, kUnmapped},
    {"ISO-8859-8", 0xFF, 0xFF, kUnmapped},   {"windows-874", 0xDB, 0xDE, kUnmapped},
    {"windows-874", 0xFC, 0xFF, kUnmapped},  {"windows-1253", 0xAA, 0xAA, kUnmapped},
    {"windows-1253", 0xD2, 0xD2, kUnmapped}, {"windows-1253", 0xFF, 0xFF, kUnmapped},
    {"windows-1255", 0xCA, 0xCA, 0x05BA},    {"windows-1255", 0xD9, 0xDF, kUnmapped},
    {"windows-1255", 0xFB, 0xFC, kUnmapped}, {"windows-1255", 0xFF, 0xFF, kUnmapped},
    {"windows-1257", 0xA1, 0xA1, kUnmapped}, {"windows-1257", 0xA5, 0xA5, kUnmapped},
    {"KOI8-U", 0xAE, 0xAE, 0x045E},          {"KOI8-U", 0xBE, 0xBE, 0x040E},
};

}  // namespace

char32_t index_code_point(PairIndex index, std::uint32_t pointer) {
  const std::vector<char32_t>& table = table_of(index);
  return pointer < table.size() ? table[pointer] : kUnmapped;
}

char32_t gb18030_ranges_code_point(std::uint32_t pointer) {
  constexpr std::uint32_t kFirstSupplementaryPointer = 189000;
  constexpr std::uint32_t kLastPointer = 1237575;
  if (pointer >= kFirstSupplementaryPointer && pointer <= kLastPointer) {
    return 0x10000 + (pointer - kFirstSupplementaryPointer);
  }
  if (pointer == 7457) return 0xE7C7;
  static const std::vector<char32_t> bmp = read_gb18030_bmp_ranges();
  return pointer < bmp.size() ? bmp[pointer] : kUnmapped;
}

std::array<char32_t, 128> single_byte_upper_half(const char* icu_name) {
  std::array<char32_t, 128> table{};
  const Converter converter = open_strict(icu_name);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(0x80 + i);
    table[i] = one_code_point(converter.get(), std::span<const std::uint8_t>(&byte, 1));
    // The web's tables give every byte from 0x80 to 0x9F a code point, the
    // C1 control of the same number where the code page has none.
    if (table[i] == kUnmapped && byte <= 0x9F && converter) table[i] = byte;
  }
  for (const ByteMapping& mapping : kWebMappings) {
    if (icu_name == nullptr || std::string_view(mapping.icu_name) != icu_name) continue;
    for (unsigned byte = mapping.first; byte <= mapping.last; ++byte) {
      table[byte - 0x80] = mapping.code_point;
    }
  }
  return table;
}

}  // namespace kv
