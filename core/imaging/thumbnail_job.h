// The background thumbnail job: after an open, the thumbnails of the new
// book's pages are made ahead of need into the thumbnail cache, with the
// progress counters telling how far it has come. Once another book has been
// installed the job stops at its next generation test; it reports nothing.
#pragma once

#include <cstdint>

namespace kv {

// Worker threads for `processors` logical processors (0 when unknown): one
// when fewer than 2, otherwise one fewer than the processors, at most two.
unsigned thumbnail_worker_count(unsigned processors);

// The job for the book installed with `generation`: pauses 1.2 s, copies the
// current book, reads its plain pages, then its inner archives group by group,
// each read once page reads have let the decoder be (page_reads_in_flight.h), and
// hands the bytes through a channel of 8 to its own workers. Blocks the
// calling blocking-pool thread until the workers have ended.
void thumbnail_generator(std::uint64_t generation);

}  // namespace kv
