// The background thumbnail job's progress: pages done out of pages to do.
// Written only by the job and its workers; read by the front end's poll.
#pragma once

#include <cstdint>

namespace kv {

struct ThumbProgress {
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
};

ThumbProgress read_thumb_progress();

}  // namespace kv
