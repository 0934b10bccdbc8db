#include <gtest/gtest.h>

#include <vector>

#include "core/sources/zip/output_buffer.h"

namespace kv::zip {
namespace {

// Output past the first guess moves the buffer once, to the declared size;
// after that it grows in place up to the declared size and no further.
TEST(ZipOutputBuffer, MovesOnceWhenTheDataPassesTheFirstGuess) {
  constexpr std::size_t kDeclared = std::size_t{3} << 20;
  OutputBuffer out(kDeclared, 1000);
  ASSERT_TRUE(out.start().ok());
  ASSERT_LT(out.capacity(), kDeclared);
  std::vector<const std::uint8_t*> places{out.data()};
  std::size_t used = 0;
  while (used < kDeclared) {
    used = out.capacity();
    if (used == kDeclared) break;
    ASSERT_TRUE(out.make_room(used, 1).ok());
    if (out.data() != places.back()) places.push_back(out.data());
  }
  EXPECT_EQ(places.size(), 2U);
  EXPECT_FALSE(out.make_room(kDeclared, 1).ok());
  auto bytes = std::move(out).finish(kDeclared);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->data(), places.back());
}

}  // namespace
}  // namespace kv::zip
