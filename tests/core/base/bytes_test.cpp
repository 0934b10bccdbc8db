#include "core/base/bytes.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(TakeOrCopy, TakesTheBufferWhenItHoldsTheLastReference) {
  SharedBytes shared = share_bytes(Bytes(1000, 7));
  const std::uint8_t* storage = shared->data();
  Bytes taken = take_or_copy(std::move(shared));
  EXPECT_EQ(taken.data(), storage);
  EXPECT_EQ(taken.size(), 1000u);
  EXPECT_EQ(shared, nullptr);
}

TEST(TakeOrCopy, CopiesAndLeavesTheOtherHolderIntact) {
  SharedBytes cached = share_bytes(Bytes{1, 2, 3});
  SharedBytes for_reply = cached;
  Bytes copy = take_or_copy(std::move(for_reply));
  EXPECT_NE(copy.data(), cached->data());
  EXPECT_EQ(copy, (Bytes{1, 2, 3}));
  EXPECT_EQ(*cached, (Bytes{1, 2, 3}));
  EXPECT_EQ(cached.use_count(), 1);
}

}  // namespace
}  // namespace kv
