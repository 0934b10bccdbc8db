#include "core/sources/current_book.h"

#include <atomic>
#include <mutex>

namespace kv {

namespace {

struct CurrentBookState {
  std::mutex mutex;
  std::optional<CurrentArchive> book;
  std::uint64_t book_generation = 0;  // the generation `book` was installed with
};

std::atomic<std::uint64_t> book_generation{0};

CurrentBookState& current_book_state() {
  static auto* state = new CurrentBookState();
  return *state;
}

}  // namespace

std::uint64_t current_book_generation() { return book_generation.load(); }

std::uint64_t install_current_book(CurrentArchive book) {
  CurrentBookState& state = current_book_state();
  std::optional<CurrentArchive> previous;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state.mutex);
    previous = std::move(state.book);
    state.book = std::move(book);
    generation = book_generation.fetch_add(1) + 1;
    state.book_generation = generation;
  }
  return generation;  // `previous` is freed here, outside the lock
}

Result<PageSource> copy_current_page(std::uint64_t index) {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  if (!state.book) return Err("アーカイブが開かれていません");
  if (index >= state.book->pages.size()) return Err("ページ番号が範囲外です");
  return PageSource{state.book->path, state.book->kind,
                    clone_page_entry(state.book->pages[static_cast<std::size_t>(index)]),
                    state.book_generation, state.book->temp_dir};
}

std::optional<BookLocation> copy_current_book_location() {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  if (!state.book) return std::nullopt;
  return BookLocation{state.book->path, state.book->kind};
}

std::optional<CurrentArchive> copy_current_book() {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  return state.book;
}

}  // namespace kv
