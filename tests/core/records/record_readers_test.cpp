// The strict record readers: file texts to the loaded value, or to a failure
// (which makes the store take its default).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "core/records/bookmark_record.h"
#include "core/records/history_record.h"
#include "core/records/record_text.h"
#include "core/records/settings_record.h"
#include "core/records/shelf_record.h"

namespace kv {
namespace {

// One reader case. Its name also becomes the gtest parameter name, so it may hold only letters,
// digits and underscores.
struct HistoryCase {
  std::string name;
  std::string text;
  // A case with no expected value expects the reader to refuse the text. The test then checks only
  // that the read failed, not why.
  std::optional<HistoryData> expected;  // none: the file is unusable
};

// Builds an expected history. end defaults to "loop", the value the reader gives when endBehavior
// is absent, as whitespace_around and positions-only texts show.
HistoryData history(std::optional<std::string> last,
                    std::unordered_map<std::string, std::uint64_t> positions,
                    std::string end = "loop") {
  return HistoryData{std::move(last), std::move(positions), std::move(end)};
}

// Builds depth opening brackets followed by depth closing ones, so depth 3 gives "[[[]]]".
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The history reader takes strict JSON only: no byte order mark, trailing comma, comment or second
// value. Record keys match case-sensitively. A missing or wrongly cased "positions" refuses the
// file, while a wrongly cased optional key is skipped as unknown. Unknown keys may hold any valid
// value, even one with inner duplicate keys, but a repeated record-level key refuses the file.
// Repeated anchors keep the last page. Pages must be plain non-negative integers up to 2^64-1, so
// 3.0, 1e3, -1 and "3" fail. lastOpened may be absent or null, but endBehavior may not be null.
const HistoryCase kHistoryCases[] = {
    {"full", R"({"lastOpened":"/a.zip","positions":{"/a.zip":3},"endBehavior":"next"})",
     history("/a.zip", {{"/a.zip", 3}}, "next")},
    {"keys_in_any_order", R"({"endBehavior":"x","positions":{},"lastOpened":null})",
     history(std::nullopt, {}, "x")},
    {"whitespace_around", " \t\r\n{\"positions\":{}} \n\t\r ", history(std::nullopt, {})},
    {"byte_order_mark", "\xEF\xBB\xBF{\"positions\":{}}", std::nullopt},
    {"trailing_comma", R"({"positions":{},})", std::nullopt},
    {"comma_after_value", R"({"positions":{}},)", std::nullopt},
    {"second_value", R"({"positions":{}} {})", std::nullopt},
    {"empty_text", "", std::nullopt},
    {"not_a_record", "null", std::nullopt},
    {"comment", "{\"positions\":{}} // note", std::nullopt},
    {"case_different_required_key", R"({"Positions":{"/a":1}})", std::nullopt},
    {"case_different_optional_key", R"({"positions":{},"EndBehavior":"next"})",
     history(std::nullopt, {})},
    {"unknown_key_skipped", R"({"positions":{"/a":1},"extra":[1,{"x":null,"x":2}]})",
     history(std::nullopt, {{"/a", 1}})},
    {"unknown_value_invalid", R"({"positions":{},"extra":[1,]})", std::nullopt},
    {"duplicate_key", R"({"positions":{},"positions":{}})", std::nullopt},
    {"duplicate_unknown_key", R"({"positions":{},"x":1,"x":1})", std::nullopt},
    {"duplicate_anchor_keeps_last", R"({"positions":{"/a":1,"/a":2}})",
     history(std::nullopt, {{"/a", 2}})},
    {"anchors_differ_in_case", R"({"positions":{"/a":1,"/A":2}})",
     history(std::nullopt, {{"/a", 1}, {"/A", 2}})},
    {"page_negative", R"({"positions":{"/a":-1}})", std::nullopt},
    {"page_fraction", R"({"positions":{"/a":2.5}})", std::nullopt},
    {"page_exponent", R"({"positions":{"/a":1e3}})", std::nullopt},
    {"page_whole_float", R"({"positions":{"/a":3.0}})", std::nullopt},
    {"page_string", R"({"positions":{"/a":"3"}})", std::nullopt},
    {"page_largest", R"({"positions":{"/a":18446744073709551615}})",
     history(std::nullopt, {{"/a", 18446744073709551615ULL}})},
    {"page_beyond_64_bits", R"({"positions":{"/a":18446744073709551616}})", std::nullopt},
    {"positions_missing", R"({"lastOpened":"/a","endBehavior":"next"})", std::nullopt},
    {"positions_not_object", R"({"positions":[]})", std::nullopt},
    {"last_opened_absent", R"({"positions":{"/b":1},"endBehavior":"next"})",
     history(std::nullopt, {{"/b", 1}}, "next")},
    {"last_opened_null", R"({"lastOpened":null,"positions":{"/b":1}})",
     history(std::nullopt, {{"/b", 1}})},
    {"last_opened_number", R"({"lastOpened":5,"positions":{}})", std::nullopt},
    {"end_behavior_null", R"({"positions":{},"endBehavior":null})", std::nullopt},
    {"end_behavior_empty", R"({"positions":{},"endBehavior":""})", history(std::nullopt, {}, "")},
    {"escapes_decoded", R"({"lastOpened":"C:\\b\"\u00e9\ud83d\ude00","positions":{}})",
     history("C:\\b\"\xC3\xA9\xF0\x9F\x98\x80", {})},
    {"lone_surrogate", R"({"lastOpened":"\ud83d","positions":{}})", std::nullopt},
    {"raw_control_character", "{\"lastOpened\":\"a\tb\",\"positions\":{}}", std::nullopt},
    {"array_two", R"([null,{}])", history(std::nullopt, {})},
    {"array_three", R"(["/a",{"/a":4},"next"])", history("/a", {{"/a", 4}}, "next")},
    {"array_short", R"(["/a"])", std::nullopt},
    {"array_long", R"(["/a",{},"next",1])", std::nullopt},
    {"array_end_behavior_null", R"([null,{},null])", std::nullopt},
    {"array_empty", R"([])", std::nullopt},
    {"deepest_allowed", R"({"positions":{},"x":)" + nested_arrays(kMaxRecordDepth - 1) + "}",
     history(std::nullopt, {})},
    {"too_deep", R"({"positions":{},"x":)" + nested_arrays(kMaxRecordDepth) + "}", std::nullopt},
    {"very_deep", nested_arrays(100000), std::nullopt},
};

// A gtest parameterised fixture over HistoryCase.
class HistoryReader : public ::testing::TestWithParam<HistoryCase> {};

// The object form and the positional array form of two or three elements are read alike;
// "array_short", "array_long" and a null third element are refused. In the depth cases the
// enclosing object counts as one level. "x" may therefore nest kMaxRecordDepth - 1 arrays, and one
// more is refused. Text nested 100000 deep must also come back as a refusal.
TEST_P(HistoryReader, ReadsOrRefuses) {
  const HistoryCase& c = GetParam();
  // The reader returns a result that is either the value or an error text, checked with ok().
  auto read = history_from_json(c.text);
  if (!c.expected) {
    EXPECT_FALSE(read.ok());
    return;
  }
  // ASSERT, so the dereference below only runs on a loaded value; the error text explains an
  // unexpected refusal.
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, *c.expected);
}

// The lambda names each instance after its case, as in ReadsOrRefuses/full.
INSTANTIATE_TEST_SUITE_P(Texts, HistoryReader, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return info.param.name; });

struct SettingsCase {
  std::string name;
  std::string text;
  std::optional<ResizeSettings> expected;
};

// Settings need all four keys, matched case-sensitively and in any order; a fifth unknown key is
// skipped. A duplicate key refuses the file. auto must be a boolean and the filters must be
// strings, not null. unsharp may be any number from the lowest finite float up to 1000 inclusive,
// integers included: 1000 is read but 1000.001 and 1e38 are refused. -3.4028235e38 is read, while
// ±1e39 exceed float. The array form takes exactly the four values in key order.
const SettingsCase kSettingsCases[] = {
    {"object", R"({"auto":false,"shrinkFilter":"box","enlargeFilter":"mitchell","unsharp":0.5})",
     ResizeSettings{false, "box", "mitchell", 0.5f}},
    {"unsharp_whole_number", R"({"unsharp":2,"enlargeFilter":"b","shrinkFilter":"a","auto":true})",
     ResizeSettings{true, "a", "b", 2.0f}},
    {"unsharp_negative", R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":-1.5})",
     ResizeSettings{true, "a", "b", -1.5f}},
    // Strengths the resizer cannot use make the file unusable, as they would
    // every resized page.
    {"unsharp_beyond_float",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1e39})", std::nullopt},
    {"unsharp_below_float",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":-1e39})", std::nullopt},
    {"unsharp_beyond_blur",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1e38})", std::nullopt},
    {"unsharp_just_beyond_blur",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1000.001})", std::nullopt},
    {"unsharp_strongest", R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1000})",
     ResizeSettings{true, "a", "b", 1000.0f}},
    {"unsharp_most_negative",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":-3.4028235e38})",
     ResizeSettings{true, "a", "b", -3.4028235e38f}},
    // The JSON parser itself refuses a number no double can hold.
    {"unsharp_beyond_double",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":1e400})", std::nullopt},
    {"unsharp_null", R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":null})",
     std::nullopt},
    {"unsharp_string", R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":"1"})",
     std::nullopt},
    {"auto_number", R"({"auto":1,"shrinkFilter":"a","enlargeFilter":"b","unsharp":0})",
     std::nullopt},
    {"filter_null", R"({"auto":true,"shrinkFilter":null,"enlargeFilter":"b","unsharp":0})",
     std::nullopt},
    {"missing_auto", R"({"shrinkFilter":"a","enlargeFilter":"b","unsharp":0})", std::nullopt},
    {"missing_unsharp", R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b"})", std::nullopt},
    {"case_different_key", R"({"Auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":0})",
     std::nullopt},
    {"fifth_key_skipped",
     R"({"auto":true,"shrinkFilter":"a","enlargeFilter":"b","unsharp":0,"sharpen":{}})",
     ResizeSettings{true, "a", "b", 0.0f}},
    {"duplicate_key",
     R"({"auto":true,"auto":false,"shrinkFilter":"a","enlargeFilter":"b","unsharp":0})",
     std::nullopt},
    {"array", R"([true,"box","mitchell",0.5])", ResizeSettings{true, "box", "mitchell", 0.5f}},
    {"array_short", R"([true,"box","mitchell"])", std::nullopt},
    {"array_long", R"([true,"box","mitchell",0.5,1])", std::nullopt},
    {"byte_order_mark",
     "\xEF\xBB\xBF{\"auto\":true,\"shrinkFilter\":\"a\",\"enlargeFilter\":\"b\",\"unsharp\":0}",
     std::nullopt},
};

class SettingsReader : public ::testing::TestWithParam<SettingsCase> {};

// Same pattern as the history test: refusal cases check only that the read failed, and loaded
// cases must equal the expected settings.
TEST_P(SettingsReader, ReadsOrRefuses) {
  const SettingsCase& c = GetParam();
  auto read = settings_from_json(c.text);
  if (!c.expected) {
    EXPECT_FALSE(read.ok());
    return;
  }
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingsReader, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return info.param.name; });

struct ShelfCase {
  std::string name;
  std::string text;
  std::optional<std::vector<ShelfItem>> expected;
};

// kItemA is the object text of one shelf item, and kShelfA is the value it reads as. The ShelfItem
// braces follow the key order anchor, fileName, thumbBase64, addedAt.
const std::string kItemA =
    R"({"anchor":"/a.zip","fileName":"a.zip","thumbBase64":"QQ==","addedAt":7})";
const ShelfItem kShelfA{"/a.zip", "a.zip", "QQ==", 7};

// A shelf file must be a JSON array. Each item is either an object with all four keys or an array
// of exactly four values. addedAt must be a non-negative integer. The reader keeps duplicate items
// as they are. A single bad item, such as one missing addedAt, refuses the whole file. Text after
// the array is refused too.
const ShelfCase kShelfCases[] = {
    {"empty", "[]", std::vector<ShelfItem>{}},
    {"one", "[" + kItemA + "]", std::vector{kShelfA}},
    {"keys_in_any_order_unknown_skipped",
     R"([{"addedAt":7,"x":{},"thumbBase64":"QQ==","fileName":"a.zip","anchor":"/a.zip"}])",
     std::vector{kShelfA}},
    {"array_form", R"([["/a.zip","a.zip","QQ==",7]])", std::vector{kShelfA}},
    {"duplicates_kept", "[" + kItemA + "," + kItemA + "]", std::vector{kShelfA, kShelfA}},
    {"array_form_short", R"([["/a.zip","a.zip","QQ=="]])", std::nullopt},
    {"array_form_long", R"([["/a.zip","a.zip","QQ==",7,1]])", std::nullopt},
    {"one_bad_item_loses_all",
     "[" + kItemA + R"(,{"anchor":"/b","fileName":"b","thumbBase64":""}])", std::nullopt},
    {"added_at_negative", R"([{"anchor":"/b","fileName":"b","thumbBase64":"","addedAt":-1}])",
     std::nullopt},
    {"added_at_fraction", R"([{"anchor":"/b","fileName":"b","thumbBase64":"","addedAt":1.5}])",
     std::nullopt},
    {"file_name_null", R"([{"anchor":"/b","fileName":null,"thumbBase64":"","addedAt":1}])",
     std::nullopt},
    {"duplicate_key",
     R"([{"anchor":"/b","anchor":"/b","fileName":"b","thumbBase64":"","addedAt":1}])",
     std::nullopt},
    {"not_a_list", kItemA, std::nullopt},
    {"null_item", "[null]", std::nullopt},
    {"text_after", "[] x", std::nullopt},
};

class ShelfReader : public ::testing::TestWithParam<ShelfCase> {};

// A refused shelf text must fail; a loaded one must equal the expected item list, order and
// duplicates included.
TEST_P(ShelfReader, ReadsOrRefuses) {
  const ShelfCase& c = GetParam();
  auto read = shelf_from_json(c.text);
  if (!c.expected) {
    EXPECT_FALSE(read.ok());
    return;
  }
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShelfReader, ::testing::ValuesIn(kShelfCases),
                         [](const auto& info) { return info.param.name; });

struct BookmarkCase {
  std::string name;
  std::string text;
  std::optional<std::vector<Bookmark>> expected;
};

// The Bookmark braces follow the key order id, anchor, page, fileName, fileSize, thumbBase64.
const Bookmark kMark{3, "/a.zip", 4, "a.zip", 1234, "QQ=="};

// Bookmarks need all six fields, in an object or an array of exactly six. id and page take the
// full unsigned 64-bit range, and empty strings and size 0 are accepted. A negative id, a string
// page or a fractional page refuses the whole list, as does a top-level object.
const BookmarkCase kBookmarkCases[] = {
    {"empty", "[]", std::vector<Bookmark>{}},
    {"object",
     R"([{"id":3,"anchor":"/a.zip","page":4,"fileName":"a.zip","fileSize":1234,"thumbBase64":"QQ=="}])",
     std::vector{kMark}},
    {"keys_in_any_order",
     R"([{"thumbBase64":"QQ==","fileSize":1234,"fileName":"a.zip","page":4,"anchor":"/a.zip","id":3}])",
     std::vector{kMark}},
    {"array_form", R"([[3,"/a.zip",4,"a.zip",1234,"QQ=="]])", std::vector{kMark}},
    {"largest_values", R"([[18446744073709551615,"",18446744073709551615,"",0,""]])",
     std::vector{Bookmark{18446744073709551615ULL, "", 18446744073709551615ULL, "", 0, ""}}},
    {"array_form_short", R"([[3,"/a.zip",4,"a.zip",1234]])", std::nullopt},
    {"array_form_long", R"([[3,"/a.zip",4,"a.zip",1234,"QQ==",0]])", std::nullopt},
    {"file_size_missing",
     R"([{"id":3,"anchor":"/a.zip","page":4,"fileName":"a.zip","thumbBase64":"QQ=="}])",
     std::nullopt},
    {"id_negative", R"([[-3,"/a.zip",4,"a.zip",1234,"QQ=="]])", std::nullopt},
    {"page_string", R"([[3,"/a.zip","4","a.zip",1234,"QQ=="]])", std::nullopt},
    {"one_bad_bookmark_loses_all",
     R"([[3,"/a.zip",4,"a.zip",1234,"QQ=="],[4,"/a.zip",4.5,"a.zip",1234,"QQ=="]])", std::nullopt},
    {"not_a_list", R"({"id":3})", std::nullopt},
};

class BookmarkReader : public ::testing::TestWithParam<BookmarkCase> {};

// Same read-or-refuse check, over bookmarks_from_json.
TEST_P(BookmarkReader, ReadsOrRefuses) {
  const BookmarkCase& c = GetParam();
  auto read = bookmarks_from_json(c.text);
  if (!c.expected) {
    EXPECT_FALSE(read.ok());
    return;
  }
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, BookmarkReader, ::testing::ValuesIn(kBookmarkCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The writers put every field in its key order, the file format the readers
// above take back; the exact bytes are what earlier files hold.
TEST(RecordWriters, WriteEveryFieldInKeyOrder) {
  const ShelfItem item{"/a.zip", "a.zip", "QQ==", 7};
  // The view's last field is exists, written in place of the stored addedAt.
  const ShelfView shelf_view{"/a.zip", "a.zip", "QQ==", true};
  const Bookmark bookmark{3, "/a.zip", 4, "a.zip", 1234, "QQ=="};
  // A bookmark view carries no fileSize and ends with exists.
  const BookmarkView bookmark_view{3, "/a.zip", 4, "a.zip", "QQ==", false};
  // An absent lastOpened is written as null, not left out.
  const HistoryData history_data{std::nullopt, {{"/a.zip", 2}}, "stop"};
  struct Case {
    const char* label;
    // Each case writes through a JsonWriter it is handed; the resulting text is compared
    // afterwards.
    std::function<void(JsonWriter&)> write;
    std::string expected;
  };
  const Case cases[] = {
      {"shelf",
       [&](JsonWriter& w) {
         // The writer writes both equal items: it does not remove duplicates.
         write_shelf(w, {item, item});
       },
       R"([{"anchor":"/a.zip","fileName":"a.zip","thumbBase64":"QQ==","addedAt":7},)"
       R"({"anchor":"/a.zip","fileName":"a.zip","thumbBase64":"QQ==","addedAt":7}])"},
      {"shelf views", [&](JsonWriter& w) { write_shelf_views(w, {shelf_view}); },
       R"([{"anchor":"/a.zip","fileName":"a.zip","thumbBase64":"QQ==","exists":true}])"},
      {"bookmarks", [&](JsonWriter& w) { write_bookmarks(w, {bookmark}); },
       R"([{"id":3,"anchor":"/a.zip","page":4,"fileName":"a.zip","fileSize":1234,)"
       R"("thumbBase64":"QQ=="}])"},
      {"bookmark view", [&](JsonWriter& w) { write_bookmark_view(w, bookmark_view); },
       R"({"id":3,"anchor":"/a.zip","page":4,"fileName":"a.zip","thumbBase64":"QQ==",)"
       R"("exists":false})"},
      {"empty lists", [&](JsonWriter& w) { write_bookmark_views(w, {}); }, "[]"},
      {"history", [&](JsonWriter& w) { write_history(w, history_data); },
       R"({"lastOpened":null,"positions":{"/a.zip":2},"endBehavior":"stop"})"},
  };
  // A fresh writer per case, so the texts of cases never run together.
  for (const Case& c : cases) {
    JsonWriter writer;
    c.write(writer);
    // The label is streamed so that a failure names its case.
    EXPECT_EQ(writer.text(), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace kv
