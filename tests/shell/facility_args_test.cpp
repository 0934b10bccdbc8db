/*
 * Tests the decoders that turn a shell facility's JSON arguments into typed values: the window
 * title, open-file filters, the open-folder dialog, question and message dialogs, and external
 * links. One test feeds the shapes the page sends and checks the decoded fields and their
 * defaults. The other checks the exact error text for each shape that is refused; the text names
 * the failing key before the type mismatch.
 */
#include "shell/facility_args.h"

#include <gtest/gtest.h>

#include <functional>

namespace kv::shell {
namespace {

// Turns a result into its error text, or into an empty string on success, so every decoder's
// outcome compares as a string in one table.
template <typename T>
std::string error_of(const Result<T>& result) {
  return result.ok() ? "" : result.error();
}

TEST(FacilityArgs, DecodesWhatThePageSends) {
  EXPECT_EQ(*decode_title_args(Json{{"title", "Korvelanth - a.cbz"}}), "Korvelanth - a.cbz");

  auto filters = decode_open_file_args(
      Json::parse(R"({"filters": [{"name": "アーカイブ", "extensions": ["zip", "cbz"]}]})"));
  ASSERT_TRUE(filters.ok()) << filters.error();
  ASSERT_EQ(filters->size(), 1u);
  EXPECT_EQ((*filters)[0].name, "アーカイブ");
  EXPECT_EQ((*filters)[0].extensions, (std::vector<std::string>{"zip", "cbz"}));
  // A missing filters key gives an empty filter list, and the open-folder decoder accepts an empty
  // object.
  EXPECT_TRUE(decode_open_file_args(Json::object())->empty());
  EXPECT_TRUE(decode_open_folder_args(Json::object()).ok());

  auto question = decode_question_args(Json{{"message", "続けますか？"}});
  ASSERT_TRUE(question.ok()) << question.error();
  EXPECT_EQ(question->message, "続けますか？");
  // When absent, the title defaults to a fixed text and the kind defaults to "info".
  EXPECT_EQ(question->title, "Korvelanth");
  EXPECT_EQ(question->kind, "info");

  auto message = decode_message_args(Json{{"message", "x"}, {"title", "t"}});
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->title, "t");

  EXPECT_EQ(*decode_open_url_args(Json{{"url", "https://example.org/"}}), "https://example.org/");
}

TEST(FacilityArgs, RefusesWhatTheShellCannotUse) {
  using Decoder = std::function<std::string(const Json&)>;
  // Each decoder is wrapped to the same signature so that a case can point at any of them. The
  // cases hold pointers to these locals, which outlive the loop.
  const Decoder title = [](const Json& a) { return error_of(decode_title_args(a)); };
  const Decoder open_file = [](const Json& a) { return error_of(decode_open_file_args(a)); };
  const Decoder open_folder = [](const Json& a) { return error_of(decode_open_folder_args(a)); };
  const Decoder question = [](const Json& a) { return error_of(decode_question_args(a)); };
  const Decoder message = [](const Json& a) { return error_of(decode_message_args(a)); };
  const Decoder url = [](const Json& a) { return error_of(decode_open_url_args(a)); };
  struct Case {
    const Decoder* decode;
    const char* args;
    const char* error;
  };
  // Anything that is not an object fails with "expected a map". A filter without a name reports a
  // missing argument, but one without extensions has its own message. The url check refuses any
  // scheme outside http, https, mailto and tel, and it refuses a missing url with the same text.
  for (const Case& c : {
           Case{&title, "{}", "missing argument title"},
           Case{&title, R"({"title": 5})", "title: invalid type: integer `5`, expected a string"},
           Case{&title, "[]", "invalid type: sequence, expected a map"},
           Case{&open_file, R"({"filters": {}})",
                "filters: invalid type: map, expected a sequence"},
           Case{&open_file, R"({"filters": ["zip"]})",
                "filters: invalid type: string \"zip\", expected a map"},
           Case{&open_file, R"({"filters": [{"extensions": ["zip"]}]})", "missing argument name"},
           Case{&open_file, R"({"filters": [{"name": "a"}]})",
                "filters: every filter needs a list of extensions"},
           Case{&open_file, R"({"filters": [{"name": "a", "extensions": [1]}]})",
                "extensions: invalid type: integer `1`, expected a string"},
           Case{&open_folder, "null", "invalid type: null, expected a map"},
           Case{&question, R"({"title": "t"})", "missing argument message"},
           Case{&question, R"({"message": "m", "kind": true})",
                "kind: invalid type: boolean `true`, expected a string"},
           Case{&message, "{}", "missing argument message"},
           Case{&message, R"({"message": "m", "title": []})",
                "title: invalid type: sequence, expected a string"},
           Case{&url, R"({"url": "file:///etc/passwd"})",
                "only http, https, mailto and tel links open"},
           Case{&url, "{}", "only http, https, mailto and tel links open"},
       }) {
    // The arguments are parsed here, so each decoder gets a parsed value and only its error text
    // is compared.
    EXPECT_EQ((*c.decode)(Json::parse(c.args)), c.error) << c.args;
  }
}

}  // namespace
}  // namespace kv::shell
