#include "core/sources/text/text_decoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace kv {
namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kJapanese =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。";

// The C library's converter, independent of the decoder under test.
std::string encode(const char* charset, const std::string& utf8) {
  const iconv_t cd = iconv_open(charset, "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter for "s + charset);
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t out_left = out.size();
  const bool ok = iconv(cd, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &to, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) throw std::runtime_error("cannot encode as "s + charset);
  out.resize(out.size() - out_left);
  return out;
}

struct LegacyCase {
  const char* charset;  // for the test's encoder
  std::string text;
  std::string_view detected;
};

class LegacyEncodings : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyEncodings, DecodeToTheSameCharacters) {
  const LegacyCase& c = GetParam();
  const std::string bytes = encode(c.charset, c.text);
  EXPECT_EQ(detect_text_encoding(bytes), c.detected);
  EXPECT_EQ(decode_text_bytes(bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Japanese, LegacyEncodings,
    ::testing::Values(LegacyCase{"SHIFT_JIS", kJapanese, "Shift_JIS"},
                      // Windows' extensions (circled digits, the full-width tilde).
                      LegacyCase{"CP932", kJapanese + "①～髙", "Shift_JIS"},
                      LegacyCase{"EUC-JP", kJapanese, "EUC-JP"},
                      LegacyCase{"ISO-2022-JP", kJapanese, "ISO-2022-JP"},
                      LegacyCase{"UTF-8", kJapanese, "UTF-8"}));

INSTANTIATE_TEST_SUITE_P(
    Latin, LegacyEncodings,
    ::testing::Values(LegacyCase{"WINDOWS-1252",
                                 "Café crème brûlée, naïve façade, déjà vu — “résumé” 5 €.",
                                 "windows-1252"},
                      LegacyCase{"ASCII", "Plain text, nothing more.\n", "windows-1252"}));

// `outer`, `middle`, "x", `outer`.
std::string sandwich(const std::string& outer, const std::string& middle) {
  std::string out = outer;
  out += middle;
  out += 'x';
  out += outer;
  return out;
}

TEST(DecodeTextBytes, MalformedLegacySequencesBecomeOneReplacementEach) {
  const std::string sjis = encode("SHIFT_JIS", kJapanese);
  // A lead byte before an ASCII byte, and bytes that are never valid: each is
  // one U+FFFD (never ICU's U+001A) and the text around it survives. Read
  // through the detector, which must still name Shift_JIS.
  for (const auto& [bad, expected] :
       {std::pair{"\x81 "s, kFffd + " "}, std::pair{"\xA0"s, kFffd}, std::pair{"\xFD"s, kFffd},
        // An unmapped pair's ASCII trail is kept; controls and 0x80 are themselves.
        std::pair{"[\x82\x41|\x7f|\x1a|\x80]"s, "[" + kFffd + "A|\x7f|\x1a|\u0080]"}}) {
    EXPECT_EQ(decode_text_bytes(sandwich(sjis, bad)), sandwich(kJapanese, expected));
  }
  const std::string eucjp = encode("EUC-JP", kJapanese);
  EXPECT_EQ(decode_text_bytes(sandwich(eucjp, "\x8E")), sandwich(kJapanese, kFffd));
}

struct BytesCase {
  std::string name;
  std::string input;
  std::string expected;
};

TEST(DecodeTextBytes, ByteOrderMarksAndEdges) {
  const std::string utf16le = encode("UTF-16LE", kJapanese);
  const std::string utf16be = encode("UTF-16BE", kJapanese);
  const BytesCase cases[] = {
      {"empty", "", ""},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
      {"UTF-8 mark", "\xEF\xBB\xBF" + kJapanese, kJapanese},
      {"UTF-8 mark, stray FF",
       "\xEF\xBB\xBF"
       "a\xFF"
       "b",
       "a" + kFffd + "b"},
      // One replacement per maximal subpart: a truncated sequence is one.
      {"UTF-8 mark, truncated",
       "\xEF\xBB\xBF\xE6\xBC"
       "x\xC0\xAF",
       kFffd + "x" + kFffd + kFffd},
      // A second mark is text, not a mark.
      {"UTF-8 mark twice",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       "\xEF\xBB\xBF"
       "a"},
      {"UTF-16LE mark alone", "\xFF\xFE", ""},
      {"UTF-16BE mark alone", "\xFE\xFF", ""},
      {"UTF-16LE", "\xFF\xFE" + utf16le, kJapanese},
      {"UTF-16BE", "\xFE\xFF" + utf16be, kJapanese},
      {"UTF-16LE odd byte",
       "\xFF\xFE"
       "a\0c"s,
       "a" + kFffd},
      {"UTF-16LE lone high surrogate",
       "\xFF\xFE"
       "a\0\x00\xD8"
       "b\0"s,
       "a" + kFffd + "b"},
      {"UTF-16BE lone low surrogate",
       "\xFE\xFF"
       "\0a\xDC\x00\0b"s,
       "a" + kFffd + "b"},
      {"UTF-16LE inner mark kept",
       "\xFF\xFE\xFF\xFE"
       "a\0"s,
       "\xEF\xBB\xBF"
       "a"},
      {"ASCII", "hello, world\n", "hello, world\n"},
      {"NUL bytes", "a\0b"s, "a\0b"s},
  };
  for (const BytesCase& c : cases) EXPECT_EQ(decode_text_bytes(c.input), c.expected) << c.name;
}

// The decoder works in blocks of UTF-16 units; a character outside the BMP
// must survive at every position, a block boundary included.
TEST(DecodeTextBytes, SupplementaryCharactersAcrossBlocks) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  for (const std::size_t before : {16382U, 16383U, 16384U, 32767U}) {
    const std::string text = std::string(before, 'a') + emoji + "z";
    EXPECT_EQ(decode_text_bytes("\xFF\xFE" + encode("UTF-16LE", text)), text) << before;
  }
}

TEST(DecodeShiftJisExactly, RefusesWhatItCannotDecode) {
  const struct {
    std::string_view bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"", ""},
      {"\x82\xa0\x82\xc6\x82\xaa\x82\xab.jpg", "あとがき.jpg"},
      {"\x96{\x95\xb6\x30\x31", "本文01"},
      {"\xb6\xca\xde\xb0", "ｶﾊﾞｰ"},  // half-width katakana, one byte each
      {"\x87@", "①"},                // a windows-31j extension
      {"caf\x82 ", std::nullopt},    // a lead byte without its trail byte
      {"\x96", std::nullopt},        // cut off at the end
      {"\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_shift_jis_exactly(c.bytes), c.text) << c.bytes;
  }
}

TEST(DecodeTextBytes, UndecidedInputStillDecodes) {
  // Valid UTF-8 that the detector may not name reads as UTF-8; other bytes
  // read as windows-1252, which maps every byte.
  EXPECT_EQ(decode_text_bytes("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(decode_text_bytes("é"), "é");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

std::string repeated(const std::string& unit, std::size_t size) {
  std::string out;
  while (out.size() < size) out += unit;
  return out;
}

// The detector reads only a text's head, so that a text's length does not
// set the detector's time. The head is cut where no character is split, or a
// UTF-8 text would lose its last character's bytes and the guess with them;
// what follows the head is decoded all the same.
TEST(DetectTextEncoding, DecidesFromTheHeadAlone) {
  const std::size_t head = std::size_t{1} << 20;
  const std::string sjis_lines = repeated(encode("SHIFT_JIS", kJapanese + "\n"), head);
  const std::string utf8_lines = repeated(kJapanese + "\n", head);
  const std::string tail = repeated(encode("SHIFT_JIS", kJapanese + "\n"), 4 * head);
  struct Case {
    const char* label;
    std::string bytes;
    std::string_view detected;
  };
  const Case cases[] = {
      {"UTF-8, then Shift_JIS", utf8_lines + tail, "UTF-8"},
      {"UTF-8 without a line break", repeated("あ", head), "UTF-8"},
      {"EUC-JP lines", repeated(encode("EUC-JP", kJapanese + "\n"), head), "EUC-JP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_text_encoding(c.bytes), c.detected) << c.label;
  }
  const std::string decoded = decode_text_bytes(sjis_lines + "\xFF");
  EXPECT_EQ(decoded, repeated(kJapanese + "\n", decoded.size() - kFffd.size()) + kFffd);
}

}  // namespace
}  // namespace kv
