// The image library keeps one error buffer for the whole process; each failed
// call must report its own lines only, however many calls run or ran before.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/imaging/page_decoder.h"
#include "tests/core/imaging/test_images.h"

namespace kv {
namespace {

using testing::gradient_image;

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

struct Damaged {
  const char* what;
  Bytes page;
  bool header_only;  // fails at reading the header, as a dimension request does
};

std::vector<Damaged> damaged_pages() {
  const Bytes gif = gradient_image(64, 48, 3, ".gif");
  const Bytes jpeg = gradient_image(320, 240, 3, ".jpg");
  const Bytes png = gradient_image(64, 48, 3, ".png");
  return {
      {"GIF cut in its header", cut(gif, 20), true},
      {"GIF cut in its pixels", cut(gif, gif.size() / 2), false},
      {"JPEG cut in its pixels", cut(jpeg, jpeg.size() / 2), false},
      {"PNG cut in its pixels", cut(png, png.size() - 30), false},
  };
}

std::string failure_of(const Damaged& page) {
  if (page.header_only) {
    auto header = read_image_header(page.page);
    return header ? "" : header.error();
  }
  auto decoded = decode_rgb(page.page);
  return decoded ? "" : decoded.error();
}

TEST(LibraryMessages, EachFailureReportsItsOwnLinesOnly) {
  const std::vector<Damaged> pages = damaged_pages();
  std::vector<std::string> alone;
  alone.reserve(pages.size());
  for (const Damaged& page : pages) {
    alone.push_back(failure_of(page));
    EXPECT_FALSE(alone.back().empty()) << page.what;
    EXPECT_EQ(alone.back().find('\n'), std::string::npos) << page.what << ": " << alone.back();
  }
  // Again, after all the others failed: nothing of theirs comes along.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(failure_of(pages[i]), alone[i]) << pages[i].what;
  }
  EXPECT_NE(alone[1], alone[2]);
}

TEST(LibraryMessages, FailuresSideBySideEachReportTheirOwn) {
  const std::vector<Damaged> pages = damaged_pages();
  std::vector<std::string> alone;
  alone.reserve(pages.size());
  for (const Damaged& page : pages) alone.push_back(failure_of(page));
  const Bytes good = gradient_image(200, 150, 3, ".jpg");

  // Forty requests at once, most of them failing, among decodes that succeed.
  constexpr int kRequests = 40;
  std::latch start(kRequests);
  std::vector<std::string> messages(kRequests);
  std::vector<bool> decoded(kRequests, false);
  std::vector<std::thread> threads;
  threads.reserve(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      if (i % 5 == 4) {
        decoded[i] = decode_rgb(good).ok();
      } else {
        messages[i] = failure_of(pages[i % pages.size()]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kRequests; ++i) {
    if (i % 5 == 4) {
      EXPECT_TRUE(decoded[i]) << i;
    } else {
      EXPECT_EQ(messages[i], alone[i % pages.size()]) << pages[i % pages.size()].what;
    }
  }
}

}  // namespace
}  // namespace kv
