// Before any book was opened in this process.
#include <gtest/gtest.h>

#include "core/imaging/page_dims.h"
#include "core/imaging/resized_page.h"
#include "core/imaging/thumb_progress.h"
#include "core/imaging/thumbnail_cache.h"
#include "core/imaging/thumbnail_job.h"

namespace kv {
namespace {

TEST(NoBookOpen, EveryPageOperationSaysSoAndTheProgressIsZero) {
  EXPECT_EQ(read_thumb_progress().completed, 0u);
  EXPECT_EQ(read_thumb_progress().total, 0u);
  EXPECT_EQ(page_thumbnail(0).error(), "アーカイブが開かれていません");
  EXPECT_EQ(get_page_dims_task(0).error(), "アーカイブが開かれていません");
  EXPECT_EQ(get_page_resized_task(0, 10, 10, [] { return ResizeOptions{}; }).error(),
            "アーカイブが開かれていません");
  // A job with no book ends without touching the counters.
  thumbnail_generator(0);
  EXPECT_EQ(read_thumb_progress().completed, 0u);
  EXPECT_EQ(read_thumb_progress().total, 0u);
}

}  // namespace
}  // namespace kv
