#include <gtest/gtest.h>

#include "core/sources/book/page_bytes.h"
#include "core/sources/book/page_caches.h"
#include "core/sources/text/archive_texts.h"

namespace kv {
namespace {

// Its own program: nothing may have opened a book in this process.
TEST(LoadPageBytes, BeforeAnyOpenEveryIndexFails) {
  for (std::uint64_t index : {0ull, 1ull, 18446744073709551615ull}) {
    auto page = load_page_bytes(index);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "アーカイブが開かれていません");
  }
  clear_archive_caches();  // with no temporary folder present
}

TEST(EnclosedTexts, WithoutABookThereAreNone) {
  Result<std::vector<std::string>> names = list_archive_texts_task();
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_TRUE(names->empty());
  EXPECT_EQ(read_archive_text_task("a.txt").error(), "アーカイブが開かれていません");
}

}  // namespace
}  // namespace kv
