/*
 * Holds the one process-wide current book in a state object that is never deleted, and hands out
 * copies of its pages under that object's mutex. install_current_book swaps in a new book, moves
 * the atomic generation on and builds the new book's reading states, all inside the lock. It then
 * prepares the new reading state and lets the previous book go, both outside the lock, optionally
 * through free_later. copy_current_page bundles a page with its book's generation, folder and
 * reading states, so a reader keeps all of them even after a later install replaces the book.
 */
#include "core/sources/book/current_book.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

#include "core/sources/book/book_reading_state.h"
#include "core/sources/book/inner_reading_states.h"

namespace kv {

namespace {

struct CurrentBookState {
  std::mutex mutex;
  std::optional<CurrentArchive> book;
  std::uint64_t book_generation = 0;  // the generation `book` was installed with
  std::shared_ptr<BookReadingState> reading;
  std::shared_ptr<InnerReadingStates> inner;
};

// What is kept open for one book: its own archive and its inner archives.
struct BookStates {
  std::shared_ptr<BookReadingState> reading;
  std::shared_ptr<InnerReadingStates> inner;
};

// A book an install replaced, with what was kept open for it.
struct ReplacedBook {
  std::optional<CurrentArchive> book;
  BookStates states;
};

// Atomic so current_book_generation can read it without the lock; it is only incremented while the
// state mutex is held, so generations follow the order of installs.
std::atomic<std::uint64_t> book_generation{0};
// Read once at each install, so a new budget only affects books installed after the change.
std::atomic<std::size_t> kept_pages_memory_budget{kKeptPagesMemoryBudget};

CurrentBookState& current_book_state() {
  static auto* state = new CurrentBookState();
  return *state;
}

// Only pages outside inner archives; nested pages are read through InnerReadingStates instead. For
// example, a plain page and a page inside an inner archive give a set holding just the plain
// page's name.
std::unordered_set<std::string> plain_page_names(const CurrentArchive& book) {
  std::unordered_set<std::string> names;
  for (const PageEntry& page : book.pages) {
    if (!page.nested) names.insert(page.name);
  }
  return names;
}

// The book's own folder, or one made for the kept pages when the book has none
// yet; held as long as the reading state that asks for it.
KeptPagesFolder book_folder(std::shared_ptr<const BookTempDir> existing) {
  // Every copy of the returned function shares this holder, so the first caller that needs a
  // folder creates it and every later caller gets the same path; a failed create leaves dir null,
  // so the next call tries again.
  struct Holder {
    std::mutex mutex;  // guards dir
    std::shared_ptr<const BookTempDir> dir;
  };
  auto holder = std::make_shared<Holder>();
  holder->dir = std::move(existing);
  return [holder]() -> Result<std::filesystem::path> {
    std::lock_guard lock(holder->mutex);
    if (!holder->dir) {
      auto made = BookTempDir::create();
      if (!made) return std::move(made).take_error();
      holder->dir = std::move(*made);
    }
    return holder->dir->path();
  };
}

// True only if some nested page is one InnerReadingStates serves, so books without such pages get
// a null inner.
bool has_inner_states(const CurrentArchive& book) {
  return std::any_of(book.pages.begin(), book.pages.end(), [](const PageEntry& page) {
    return page.nested && InnerReadingStates::serves(*page.nested);
  });
}

BookStates new_book_states(const CurrentArchive& book, std::unordered_set<std::string> page_names,
                           std::uint64_t generation, std::shared_ptr<const ZipBook> listed) {
  // A folder book gets no reading state, so its page copies carry null reading and inner.
  if (book.kind == ArchiveKind::kFolder) return {};
  const KeptPagesFolder folder = book_folder(book.temp_dir);
  // The generation keeps kept-page file names distinct between books, e.g. generation 7 gives
  // "kept-pages-7".
  const std::string file_prefix = "kept-pages-" + std::to_string(generation);
  // One KeptMemory shared by the reading state and the inner states, so together they stay within
  // a single budget.
  auto memory = std::make_shared<KeptMemory>(kept_pages_memory_budget.load());
  BookStates states;
  states.reading = std::make_shared<BookReadingState>(
      book.path, book.kind, std::move(page_names), folder, file_prefix, memory, std::move(listed));
  if (has_inner_states(book)) {
    states.inner =
        std::make_shared<InnerReadingStates>(book.pages, folder, file_prefix, std::move(memory));
  }
  return states;
}

}  // namespace

std::uint64_t current_book_generation() { return book_generation.load(); }

void set_kept_pages_memory_budget(std::size_t bytes) { kept_pages_memory_budget.store(bytes); }

std::uint64_t install_current_book(CurrentArchive book, std::shared_ptr<const ZipBook> listed,
                                   const FreeLater& free_later) {
  CurrentBookState& state = current_book_state();
  std::optional<CurrentArchive> previous;
  BookStates previous_states;
  std::shared_ptr<BookReadingState> reading;
  std::uint64_t generation = 0;
  // Built before the lock is taken, keeping the locked section short.
  std::unordered_set<std::string> page_names = plain_page_names(book);
  {
    std::lock_guard lock(state.mutex);
    // Moved out under the lock but destroyed only after it is released.
    previous = std::move(state.book);
    previous_states = BookStates{std::move(state.reading), std::move(state.inner)};
    // fetch_add returns the old value, so the first install turns 0 into 1 and returns 1.
    generation = book_generation.fetch_add(1) + 1;
    // Made under the lock, so no reader can copy the new book without its reading states.
    BookStates states = new_book_states(book, std::move(page_names), generation, std::move(listed));
    state.reading = std::move(states.reading);
    state.inner = std::move(states.inner);
    reading = state.reading;
    state.book = std::move(book);
    state.book_generation = generation;
  }
  // Called after the lock is released, so copy_current_page callers do not wait on it.
  if (reading) reading->prepare();
  // The first install has nothing to free, so nothing is handed over.
  if (free_later && (previous || previous_states.reading || previous_states.inner)) {
    auto replaced = std::make_shared<ReplacedBook>(
        ReplacedBook{std::move(previous), std::move(previous_states)});
    // The closure holds the replaced book; the reset drops its states and folder unless page
    // copies still hold them.
    free_later([replaced = std::move(replaced)]() mutable { replaced.reset(); });
  }
  return generation;  // without free_later the previous book goes here, outside the lock
}

Result<PageSource> copy_current_page(std::uint64_t index) {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  if (!state.book) return Err("アーカイブが開かれていません");
  // Checked on the 64-bit index before the cast to size_t.
  if (index >= state.book->pages.size()) return Err("ページ番号が範囲外です");
  // The shared folder and states are copied into the page, keeping them alive after the book is
  // replaced.
  return PageSource{state.book->path,
                    state.book->kind,
                    clone_page_entry(state.book->pages[static_cast<std::size_t>(index)]),
                    state.book_generation,
                    state.book->temp_dir,
                    state.reading,
                    state.inner};
}

std::optional<BookLocation> copy_current_book_location() {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  if (!state.book) return std::nullopt;
  return BookLocation{state.book->path, state.book->kind};
}

// Copies every page entry while holding the lock, so its cost grows with the page count.
std::optional<CurrentArchive> copy_current_book() {
  CurrentBookState& state = current_book_state();
  std::lock_guard lock(state.mutex);
  return state.book;
}

}  // namespace kv
