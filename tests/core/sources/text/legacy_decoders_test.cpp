#include "core/sources/text/legacy_decoders.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

using namespace std::string_literals;

struct DecoderCase {
  const char* name;
  LegacyDecoder decoder;
  std::string input;
  std::string expected;  // U+FFFD marks each error
  const char* single_byte = nullptr;
};

constexpr LegacyDecoder kSjis = LegacyDecoder::kShiftJis;
constexpr LegacyDecoder kEucKr = LegacyDecoder::kEucKr;
constexpr LegacyDecoder kBig5 = LegacyDecoder::kBig5;
constexpr LegacyDecoder kGb = LegacyDecoder::kGb18030;
constexpr LegacyDecoder kJis = LegacyDecoder::kIso2022Jp;
constexpr LegacyDecoder kSingle = LegacyDecoder::kSingleByte;

// The web's decoders on the bytes where ICU's converters answer otherwise:
// leads without a valid trail, trails that are read again, bytes that are
// never valid, control codes, the ends of the input, and each encoding's own
// special cases. Expected values follow the decoder algorithms step by step.
const DecoderCase kCases[] = {
    {"sjis: unmapped lead keeps its ASCII trail; controls and 0x80 are themselves", kSjis,
     "[\x82\x41|\x7f|\x1a|\x80]"s, "[\uFFFDA|\x7f|\x1a|\u0080]"},
    {"sjis: valid pairs, both lead ranges", kSjis, "\x82\xa0\x87\x40\xe0\x40", "あ①漾"},
    {"sjis: single-byte katakana ends", kSjis, "\xa1\xdf", "\uFF61\uFF9F"},
    {"sjis: 0x5C and 0x7E stay ASCII", kSjis, "\x5c\x7e", "\\~"},
    {"sjis: never valid bytes", kSjis, "\xa0\xfd\xfe\xff", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"sjis: empty row, ASCII trail read again", kSjis, "\x85\x40", "\uFFFD@"},
    {"sjis: lead before DEL", kSjis, "\x81\x7f", "\uFFFD\x7f"},
    {"sjis: lead before a non-ASCII non-trail takes it", kSjis, "\x81\xfdx", "\uFFFDx"},
    {"sjis: lead before a space", kSjis, "\x81 ", "\uFFFD "},
    {"sjis: end-user area onto private use", kSjis, "\xf0\x40\xf9\xfc", "\uE000\uE757"},
    {"sjis: lead at the end", kSjis, "a\x82", "a\uFFFD"},

    {"euc-kr: valid pairs, extended and KS X 1001", kEucKr, "\x81\x41\xb0\xa1", "갂가"},
    {"euc-kr: 0x80 and 0xFF are never valid", kEucKr, "\x80\xff", "\uFFFD\uFFFD"},
    {"euc-kr: controls are themselves", kEucKr, "\x1a\x1c\x7f", "\x1a\x1c\x7f"},
    {"euc-kr: unmapped pair keeps its ASCII trail", kEucKr, "\xc8\x41", "\uFFFDA"},
    {"euc-kr: lead before a space", kEucKr, "\xb0 ", "\uFFFD "},
    {"euc-kr: lead before 0xFF takes it", kEucKr, "\xa1\xffz", "\uFFFDz"},
    {"euc-kr: lead at the end", kEucKr, "\xb0", "\uFFFD"},

    {"big5: valid pairs", kBig5, "\xa4\x40\xa1\x40", "一\u3000"},
    {"big5: a Hong Kong pair below the old lead range", kBig5, "\x87\x40", "䏰"},
    {"big5: letters with a combining mark", kBig5, "\x88\x62\x88\x64\x88\xa3\x88\xa5",
     "\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C"},
    {"big5: 0x80 and 0xFF are never valid", kBig5, "\x80\xff", "\uFFFD\uFFFD"},
    {"big5: controls are themselves", kBig5, "\x1a\x1c\x7f", "\x1a\x1c\x7f"},
    {"big5: lead before DEL", kBig5, "\xa4\x7f", "\uFFFD\x7f"},
    {"big5: lead before a non-ASCII non-trail takes it", kBig5, "\xa4\x80y", "\uFFFDy"},
    {"big5: lead at the end", kBig5, "\xa4", "\uFFFD"},

    {"gb18030: 0x80 is the euro sign, 0xFF never valid", kGb, "\x80\xff", "€\uFFFD"},
    {"gb18030: two-byte pairs", kGb, "\x81\x40\xb0\xa1", "丂啊"},
    {"gb18030: four-byte ranges, first and last", kGb,
     "\x81\x30\x81\x30\x84\x31\xa4\x39\x90\x30\x81\x30\xe3\x32\x9a\x35",
     "\u0080\uFFFF\U00010000\U0010FFFF"},
    {"gb18030: the one four-byte exception", kGb, "\x81\x35\xf4\x37", "\uE7C7"},
    {"gb18030: four-byte pointers without a code point", kGb, "\x84\x31\xa5\x30\xe3\x32\x9a\x36",
     "\uFFFD\uFFFD"},
    {"gb18030: bad fourth byte, three bytes read again", kGb, "\x81\x30\x81"s + "A", "\uFFFD0丄"},
    {"gb18030: bad third byte, two bytes read again", kGb, "\x81\x30"s + "A", "\uFFFD0A"},
    {"gb18030: lead before DEL", kGb, "\x81\x7f", "\uFFFD\x7f"},
    {"gb18030: lead before 0xFF takes it", kGb, "\x81\xff", "\uFFFD"},
    {"gb18030: cut at each byte of four", kGb, "\x81", "\uFFFD"},
    {"gb18030: cut after two of four", kGb, "\x81\x30", "\uFFFD"},
    {"gb18030: cut after three of four", kGb, "\x81\x30\x81", "\uFFFD"},

    {"iso-2022-jp: ASCII, controls kept, shifts and high bytes refused", kJis,
     "a\x1a\x7f\x0e\x0f\x80", "a\x1a\x7f\uFFFD\uFFFD\uFFFD"},
    {"iso-2022-jp: Roman set", kJis,
     "\x1b(J\x5c\x7e"
     "a",
     "\u00A5\u203Ea"},
    {"iso-2022-jp: katakana set", kJis, "\x1b(I\x21\x5f\x60", "\uFF61\uFF9F\uFFFD"},
    {"iso-2022-jp: JIS X 0208 and back", kJis, "\x1b$B\x30\x21\x1b(Ba", "亜a"},
    {"iso-2022-jp: the other JIS X 0208 escape", kJis, "\x1b$@\x30\x21", "亜"},
    {"iso-2022-jp: an escape alone writes nothing", kJis, "\x1b(B", ""},
    {"iso-2022-jp: two escapes in a row", kJis, "\x1b(B\x1b(Ba", "\uFFFDa"},
    {"iso-2022-jp: unknown escape, its bytes read again", kJis, "\x1b(Xa", "\uFFFD(Xa"},
    {"iso-2022-jp: escape before a letter", kJis,
     "\x1b"
     "a",
     "\uFFFDa"},
    {"iso-2022-jp: escape at the end", kJis, "a\x1b", "a\uFFFD"},
    {"iso-2022-jp: half an escape at the end", kJis, "a\x1b(", "a\uFFFD("},
    {"iso-2022-jp: half an escape at the end in JIS X 0208", kJis, "\x1b$B\x1b$", "\uFFFD\uFFFD"},
    {"iso-2022-jp: escape inside a pair", kJis, "\x1b$B\x30\x1b(Ba", "\uFFFDa"},
    {"iso-2022-jp: newline as a trail is taken", kJis, "\x1b$B\x30\n\x30\x21", "\uFFFD亜"},
    {"iso-2022-jp: newline where a lead belongs", kJis, "\x1b$B\n", "\uFFFD"},
    {"iso-2022-jp: empty row", kJis, "\x1b$B\x29\x21", "\uFFFD"},
    {"iso-2022-jp: lead at the end", kJis, "\x1b$B\x30", "\uFFFD"},

    {"windows-1252: C1 bytes it leaves alone", kSingle, "\x80\x81\x8d\x9f", "€\u0081\u008D\u0178",
     "windows-1252"},
    {"windows-1252: controls are themselves", kSingle, "\x1a\x1c\x7f", "\x1a\x1c\x7f",
     "windows-1252"},
    {"IBM866: controls are themselves", kSingle, "\x1a\x1c\x7f\x80\xff", "\x1a\x1c\x7f\u0410\u00A0",
     "IBM866"},
    {"windows-1253: an unmapped byte", kSingle, "\xaa\xa2", "\uFFFD\u0386", "windows-1253"},
    {"windows-874: unmapped bytes", kSingle, "\xdb\x80", "\uFFFD€", "windows-874"},
    {"ISO-8859-8: an unmapped byte", kSingle, "\xa1\xa2", "\uFFFD\u00A2", "ISO-8859-8"},
    {"KOI8-R: box drawing", kSingle, "\x80\x1a", "\u2500\x1a", "KOI8-R"},
    {"KOI8-U: the Belarusian short u", kSingle, "\xae\xbe", "\u045E\u040E", "KOI8-U"},
    {"windows-1250: C1 bytes it leaves alone", kSingle, "\x81\x83\x8a", "\u0081\u0083\u0160",
     "windows-1250"},
    {"windows-1255: the one byte the web adds, gaps", kSingle, "\xca\xd9\xff", "\u05BA\uFFFD\uFFFD",
     "windows-1255"},
    {"windows-1257: gaps", kSingle, "\xa1\xa5\xa2", "\uFFFD\uFFFD\u00A2", "windows-1257"},
    {"ISO-8859-3: gaps", kSingle, "\xa5\xa6", "\uFFFD\u0124", "ISO-8859-3"},
    {"ISO-8859-6: gaps", kSingle, "\xa1\xac\xff", "\uFFFD\u060C\uFFFD", "ISO-8859-6"},
};

TEST(LegacyDecoders, DecodeAsTheWebDoes) {
  for (const DecoderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto replaced = decode_legacy(c.decoder, c.input, OnError::kReplace, c.single_byte);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(*replaced, c.expected);
    // Refusing errors gives the same text when there is none, else nothing.
    const auto refused = decode_legacy(c.decoder, c.input, OnError::kRefuse, c.single_byte);
    if (c.expected.find("\uFFFD") == std::string::npos) {
      EXPECT_EQ(refused, c.expected);
    } else {
      EXPECT_EQ(refused, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace kv
