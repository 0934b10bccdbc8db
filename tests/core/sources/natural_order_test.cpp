#include "core/sources/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/utf8.h"
#include "core/sources/folders/tree_entry.h"

namespace kv {
namespace {

struct OrderCase {
  std::string a;
  std::string b;
  int expected;  // -1: a < b, 0: equal, 1: a > b
};

int sign(std::weak_ordering order) { return std::is_lt(order) ? -1 : (std::is_gt(order) ? 1 : 0); }

class NaturalCompare : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalCompare, OrdersBothWays) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(sign(natural_compare(c.a, c.b)), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  EXPECT_EQ(sign(natural_compare(c.b, c.a)), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
}

const std::string k39Max = "340282366920938463463374607431768211455";  // 2^128 - 1
const std::string k39Over = "340282366920938463463374607431768211456";
const std::string k40Nines(40, '9');

INSTANTIATE_TEST_SUITE_P(DigitRuns, NaturalCompare,
                         ::testing::Values(OrderCase{"page2.jpg", "page10.jpg", -1},
                                           OrderCase{"img9", "img10", -1},
                                           OrderCase{"img10", "img100", -1},
                                           OrderCase{"10", "9", 1}, OrderCase{"x2y10", "x2y9", 1},
                                           OrderCase{"a2b", "a2b", 0}));

INSTANTIATE_TEST_SUITE_P(
    LeadingZeros, NaturalCompare,
    ::testing::Values(OrderCase{"7.jpg", "007.jpg", -1}, OrderCase{"007.jpg", "8.jpg", -1},
                      // The first difference decides, even against later characters.
                      OrderCase{"a1z", "a01b", -1}, OrderCase{"a01", "a1", 1},
                      OrderCase{"a01", "a2", -1}, OrderCase{"0", "00", -1}, OrderCase{"0", "1", -1},
                      OrderCase{"x0", "x", 1}));

INSTANTIATE_TEST_SUITE_P(
    Overflow, NaturalCompare,
    ::testing::Values(OrderCase{"p" + k39Max, "p" + k39Max, 0},
                      OrderCase{"p" + k39Max, "p340282366920938463463374607431768211454", 1},
                      // One past the maximum is worth 0.
                      OrderCase{"p" + k39Over, "p1", -1}, OrderCase{"p" + k39Over, "p0", 1},
                      OrderCase{"p" + k40Nines, "p5", -1}, OrderCase{"p" + k40Nines, "p0", 1},
                      // Two overflowing runs of one length are equal, whatever their digits.
                      OrderCase{"p" + k40Nines, "p" + std::string(39, '9') + "8", 0},
                      OrderCase{"p" + std::string(40, '0') + "12345", "p12345", 1},
                      OrderCase{"p" + std::string(40, '0') + "12345", "p12346", -1}));

INSTANTIATE_TEST_SUITE_P(
    CaseAndCharacters, NaturalCompare,
    ::testing::Values(OrderCase{"Page10", "page10", 0}, OrderCase{"ABC", "abd", -1},
                      OrderCase{"x-1", "x1", -1}, OrderCase{"x1", "x_1", -1},
                      OrderCase{"x 9", "x10", -1}, OrderCase{"a(1)", "a1", -1},
                      OrderCase{"a:", "a1", 1},
                      // Only ASCII letters fold: É and é stay apart, by code point.
                      OrderCase{"É", "é", -1}, OrderCase{"Ａ", "ａ", -1},
                      // Full-width digits are plain characters.
                      OrderCase{"p１", "p2", 1}, OrderCase{"p１", "p9999", 1},
                      // Code points, not UTF-16 units: U+FF5E sorts before U+1F600.
                      OrderCase{"～", "😀", -1}, OrderCase{"z", "é", -1},
                      OrderCase{"巻2", "巻10", -1}));

INSTANTIATE_TEST_SUITE_P(Prefixes, NaturalCompare,
                         ::testing::Values(OrderCase{"a", "a1", -1}, OrderCase{"a1", "a1b", -1},
                                           OrderCase{"", "a", -1}, OrderCase{"", "", 0},
                                           OrderCase{"", "0", -1}, OrderCase{"abc", "ab", 1}));

// Ill-formed bytes compare as the U+FFFD their path text shows: above every
// ASCII character and below supplementary characters.
INSTANTIATE_TEST_SUITE_P(
    IllFormedBytes, NaturalCompare,
    ::testing::Values(OrderCase{"a\xFF", "a\xEF\xBF\xBD", 0}, OrderCase{"a\xFF", "az", 1},
                      OrderCase{"a\xFF", "a😀", -1},
                      // A truncated sequence is one replacement, then the rest compares.
                      OrderCase{"\xE6\xBC"
                                "1",
                                "\xEF\xBF\xBD"
                                "2",
                                -1},
                      OrderCase{"\x80\x80", "\xEF\xBF\xBD", 1}));

// A plain model of the order: path text decoded to code points, cut into
// tokens, tokens compared left to right.
struct Token {
  bool digits;
  unsigned __int128 number;  // for digit runs; 0 when over 128 bits
  std::size_t length;        // for digit runs
  char32_t code_point;       // the first character
};

std::vector<Token> model_tokens(const std::string& name) {
  const std::string text = repair_utf8(name);
  std::u32string cps;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    cps.push_back(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    i += n;
  }
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < cps.size();) {
    if (cps[i] < '0' || cps[i] > '9') {
      tokens.push_back({false, 0, 0, cps[i++]});
      continue;
    }
    const std::size_t start = i;
    while (i < cps.size() && cps[i] >= '0' && cps[i] <= '9') ++i;
    std::size_t first = start;
    while (first < i && cps[first] == '0') ++first;
    unsigned __int128 number = 0;
    if (i - first <= 39) {
      for (std::size_t k = first; k < i; ++k) number = number * 10 + (cps[k] - '0');
      if (i - first == 39 && std::u32string(cps.begin() + static_cast<long>(first),
                                            cps.begin() + static_cast<long>(i)) >
                                 U"340282366920938463463374607431768211455") {
        number = 0;
      }
    }
    tokens.push_back({true, i - first > 39 ? 0 : number, i - start, cps[start]});
  }
  return tokens;
}

int model_compare(const std::string& a, const std::string& b) {
  const std::vector<Token> x = model_tokens(a);
  const std::vector<Token> y = model_tokens(b);
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (x[i].digits && y[i].digits) {
      if (x[i].number != y[i].number) return x[i].number < y[i].number ? -1 : 1;
      if (x[i].length != y[i].length) return x[i].length < y[i].length ? -1 : 1;
    } else if (x[i].code_point != y[i].code_point) {
      return x[i].code_point < y[i].code_point ? -1 : 1;
    }
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Random names with long shared prefixes, digits, case, multi-byte and
// ill-formed pieces, checked against the model.
TEST(NaturalCompare, AgreesWithTheTokenModel) {
  const std::string pieces[] = {"a", "A", "b",  "0", "1",    "9",        "00",   "-",    "_", "/",
                                "é", "É", "漫", "😀", "\xFF", "\xE6\xBC", "\x80", "\xC3", "x"};
  std::mt19937 random(12345);
  const auto name = [&](std::size_t parts) {
    std::string out;
    for (std::size_t k = 0; k < parts; ++k) out += pieces[random() % std::size(pieces)];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string prefix = name(random() % 6);
    const std::string a = prefix + name(random() % 5);
    const std::string b = prefix + name(random() % 5);
    ASSERT_EQ(sign(natural_compare(a, b)), model_compare(a, b))
        << '"' << a << "\" vs \"" << b << '"';
  }
}

struct Named {
  std::string name;
  int id;
};

// Equal names keep their input order in short lists (straight insertion) and
// long ones (merge sort) alike.
TEST(NaturalSort, IsStableForEqualNamesAtEverySize) {
  for (const std::size_t filler :
       {std::size_t{0}, std::size_t{5}, std::size_t{18}, std::size_t{60}}) {
    std::vector<std::string> names;
    for (std::size_t i = filler; i > 0; --i) names.push_back("f" + std::to_string(i));
    names.insert(names.begin(), {"Page10", "b", "page10", "PAGE10", "007", "7", "a"});
    std::vector<std::string> sorted = names;
    sort_names_natural(sorted);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      EXPECT_LE(sign(natural_compare(sorted[i - 1], sorted[i])), 0)
          << sorted[i - 1] << " " << sorted[i];
    }
    const auto first = std::find(sorted.begin(), sorted.end(), "Page10");
    ASSERT_LE(first + 2, sorted.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 3),
              (std::vector<std::string>{"Page10", "page10", "PAGE10"}))
        << "filler " << filler;
    EXPECT_EQ(sorted.front(), "7");
  }
}

TEST(NaturalSort, PageKeysCarryTheirEntries) {
  std::vector<std::pair<std::string, Named>> keyed;
  keyed.reserve(31);
  for (int i = 0; i < 30; ++i) keyed.push_back({"p" + std::to_string(30 - i), Named{"", i}});
  keyed.push_back({"P1", Named{"", 100}});
  sort_page_keys(keyed);
  EXPECT_EQ(keyed[0].first, "p1");
  EXPECT_EQ(keyed[0].second.id, 29);
  EXPECT_EQ(keyed[1].second.id, 100);  // equal to p1, listed after it
  EXPECT_EQ(keyed.back().first, "p30");
  EXPECT_EQ(keyed.back().second.id, 0);
}

TEST(NaturalSort, TreeRowsByNameAlone) {
  std::vector<TreeEntry> rows = {{"vol10", "/x/vol10", true, "folder", 0, 0},
                                 {"Vol2", "/x/Vol2", true, "folder", 0, 0},
                                 {"vol2", "/y/vol2", true, "folder", 0, 0}};
  sort_tree_rows(rows);
  EXPECT_EQ(rows[0].path, "/x/Vol2");
  EXPECT_EQ(rows[1].path, "/y/vol2");
  EXPECT_EQ(rows[2].path, "/x/vol10");
}

struct KindCase {
  std::string name;
  bool image;
  bool archive;
  bool text;
  std::string file_kind;  // entry_kind(name, false)
};

TEST(KindTests, ByExtensionAtTheVeryEnd) {
  const KindCase cases[] = {
      {"COVER.JPG", true, false, false, "image"},
      {"scan.Jpeg", true, false, false, "image"},
      {"dir/p.webp", true, false, false, "image"},
      {"/books/a.GIF", true, false, false, "image"},
      {"x.avif", true, false, false, "image"},
      {"x.bmp", true, false, false, "image"},
      {"x.png", true, false, false, "image"},
      {".png", true, false, false, "image"},
      {"jpg", false, false, false, "other"},
      {"x.tif", false, false, false, "other"},
      {"x.jpe", false, false, false, "other"},
      {"x.jfif", false, false, false, "other"},
      {"a.jpg.tmp", false, false, false, "other"},
      {"Vol.1.CB7", false, true, false, "archive"},
      {".7z", false, true, false, "archive"},
      {"a.ZIP", false, true, false, "archive"},
      {"a.cbz", false, true, false, "archive"},
      {"a.rar", false, true, false, "archive"},
      {"a.CBR", false, true, false, "archive"},
      {"x.tar", false, false, false, "other"},
      {"e.cbr.bak", false, false, false, "other"},
      {"README.MD", false, false, true, "text"},
      {"notes.txt", false, false, true, "text"},
      {".md", false, false, true, "text"},
      {"notes.markdown", false, false, false, "other"},
      {"Doc.PDF", false, false, false, "pdf"},
      {".pdf", false, false, false, "pdf"},
      {"a.epub", false, false, false, "other"},
      {"", false, false, false, "other"},
      // Only ASCII letters fold: a full-width Ｐ is not P.
      {"x.ＰNG", false, false, false, "other"},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(is_image_name(c.name), c.image) << c.name;
    EXPECT_EQ(is_archive_name(c.name), c.archive) << c.name;
    EXPECT_EQ(is_text_name(c.name), c.text) << c.name;
    EXPECT_EQ(entry_kind(c.name, false), c.file_kind) << c.name;
  }
}

TEST(KindTests, MacOsMetadataIsNeverAPage) {
  const struct {
    const char* name;
    bool metadata;
  } cases[] = {
      {"__MACOSX/._01.jpg", true},
      {"__MACOSX/01.jpg", true},
      {"book/__MACOSX/sub/01.jpg", true},
      {"book\\__MACOSX\\01.jpg", true},
      {"._01.jpg", true},
      {"sub/._01.jpg", true},
      {"sub\\._01.jpg", true},
      {"01.jpg", false},
      {"sub/01.jpg", false},
      // Only a whole component counts, in its exact spelling.
      {"__MACOSX.jpg", false},
      {"__macosx/01.jpg", false},
      {"my__MACOSX/01.jpg", false},
      // "._" begins only the last component; elsewhere it is an ordinary folder.
      {"._sub/01.jpg", false},
      {"a._01.jpg", false},
      {"._", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_macos_metadata_name(c.name), c.metadata) << c.name;
    EXPECT_EQ(is_page_name(c.name), !c.metadata && is_image_name(c.name)) << c.name;
  }
  EXPECT_FALSE(is_page_name("sub/notes.txt"));
}

TEST(KindTests, FoldersAreFoldersWhateverTheirName) {
  for (const char* name : {"book.zip", "a.jpg", "Doc.PDF", "x.md", "plain"}) {
    EXPECT_EQ(entry_kind(name, true), "folder") << name;
  }
}

}  // namespace
}  // namespace kv
