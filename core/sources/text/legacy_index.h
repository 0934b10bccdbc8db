// The index tables of the legacy multi-byte encodings as the web defines
// them (pointer to code point), read from ICU's converters: ICU maps every
// valid byte pair as those tables do and differs only in how it treats bytes
// that are not one, which legacy_decoders.cpp handles itself.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

// The value of a pointer the index does not map.
inline constexpr char32_t kUnmapped = 0;

enum class PairIndex { kJis0208, kEucKr, kBig5, kGb18030 };

// The code point of `pointer` in `index`, or kUnmapped. Each table is read
// from ICU once, on first use, and never changes afterwards.
char32_t index_code_point(PairIndex index, std::uint32_t pointer);

// The code point of a four-byte gb18030 sequence's pointer, or kUnmapped:
// the Basic Multilingual Plane's part read from ICU once, on first use.
char32_t gb18030_ranges_code_point(std::uint32_t pointer);

// The code points of bytes 0x80 to 0xFF in the single-byte encoding that
// ICU names `icu_name`, kUnmapped where it has none; all kUnmapped when ICU
// has no such converter.
std::array<char32_t, 128> single_byte_upper_half(const char* icu_name);

}  // namespace kv
