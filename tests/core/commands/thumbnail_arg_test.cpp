// The thumbnail argument of the add commands: Base64 text of a JPEG within
// the thumbnail box, decoded and checked before any record is touched.
#include <gtest/gtest.h>

#include <string>

#include "core/commands/decode_arg.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::base64_of;

// Base64 of `size` zero bytes, without making them.
std::string zeros_base64(std::size_t size) {
  const std::size_t groups = (size + 2) / 3;
  const std::size_t padding = groups * 3 - size;
  return std::string(groups * 4 - padding, 'A') + std::string(padding, '=');
}

Bytes jpeg(std::uint32_t width, std::uint32_t height) {
  return testing::gradient_image(width, height, 3, ".jpg");
}

Bytes without_last(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

struct ThumbCase {
  std::string name;
  Json args;
  std::string expected;  // "= N bytes", "= none" or the message
  // The message goes on with the image library's own text, then ")" and the expectation.
  bool library_text = false;
};

// "= N bytes" for a thumbnail, "= none", or the message.
std::string decode(const Json& args) {
  const CommandCall call{"add_bookmark", args, ReplyChannel(nullptr)};
  auto thumb = decode_arg<std::optional<CheckedThumbnail>>(call, "thumb");
  if (!thumb) return thumb.error();
  if (!*thumb) return "= none";
  return "= " + std::to_string((*thumb)->jpeg().size()) + " bytes";
}

constexpr const char* kPrefix = "invalid args `thumb` for command `add_bookmark`: ";
constexpr const char* kExpected = ", expected a Base64 JPEG thumbnail";

std::vector<ThumbCase> thumb_cases() {
  const Bytes small = jpeg(40, 30);
  const Bytes box = jpeg(360, 200);
  const Bytes png = testing::gradient_image(40, 30, 3, ".png");
  // A start and an end marker with no JPEG between them.
  const Bytes hollow = {0xff, 0xd8, 0xff, 0x00, 0x00, 0x00, 0xff, 0xd9};
  const auto with = [](std::string text) { return Json{{"thumb", std::move(text)}}; };
  const auto value = [](const std::string& found) {
    return kPrefix + ("invalid value: " + found) + kExpected;
  };
  return {
      {"AValidJpeg", with(base64_of(small)), "= " + std::to_string(small.size()) + " bytes"},
      {"AJpegAsLargeAsTheBox", with(base64_of(box)), "= " + std::to_string(box.size()) + " bytes"},
      {"Absent", Json::object(), "= none"},
      {"Null", Json{{"thumb", nullptr}}, "= none"},
      {"Empty", with(""), value("an empty string")},
      {"NotAString", Json{{"thumb", 5}},
       std::string(kPrefix) + "invalid type: integer `5`" + kExpected},
      {"NotBase64", with("/9j/4AAQ*kZJRg=="),
       value("a string with a character outside Base64 at offset 8")},
      {"Base64WithLineBreaks", with("/9j/\n4AAQ"),
       value("a string of 9 characters, not a multiple of 4")},
      {"Oversized", with(zeros_base64(kMaxGivenThumbnailBytes + 1)),
       std::string(kPrefix) + "invalid length: 1048577 bytes, expected a thumbnail of at most "
                              "1048576 bytes"},
      {"AtTheCapButNoJpeg", with(zeros_base64(kMaxGivenThumbnailBytes)),
       value("bytes without a JPEG start-of-image marker")},
      {"Base64OfPng", with(base64_of(png)), value("bytes without a JPEG start-of-image marker")},
      {"TruncatedJpeg", with(base64_of(without_last(small, 2))),
       value("a JPEG without its end-of-image marker")},
      {"ALargerJpeg", with(base64_of(jpeg(361, 20))), value("a JPEG of 361 × 20 pixels")},
      {"ATallerJpeg", with(base64_of(jpeg(20, 400))), value("a JPEG of 20 × 400 pixels")},
      {"MarkersAlone", with(base64_of(hollow)),
       std::string(kPrefix) + "invalid value: a JPEG whose header cannot be read (", true},
  };
}

class ThumbnailArg : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ThumbnailArg, DecodesOrExplains) {
  const ThumbCase& c = GetParam();
  const std::string decoded = decode(c.args);
  if (!c.library_text) {
    EXPECT_EQ(decoded, c.expected);
    return;
  }
  EXPECT_TRUE(decoded.starts_with(c.expected)) << decoded;
  EXPECT_TRUE(decoded.ends_with(std::string(")") + kExpected)) << decoded;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbnailArg, ::testing::ValuesIn(thumb_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ThumbnailArg, KeepsTheBytesAsGiven) {
  const Bytes small = jpeg(40, 30);
  const CommandCall call{"add_to_shelf", Json{{"thumb", base64_of(small)}}, ReplyChannel(nullptr)};
  auto thumb = decode_arg<std::optional<CheckedThumbnail>>(call, "thumb");
  ASSERT_TRUE(thumb && *thumb) << (thumb ? "none" : thumb.error());
  EXPECT_EQ((*thumb)->jpeg(), small);
}

}  // namespace
}  // namespace kv
