// Marks of the steps from start-up to a book's first page, for the desktop
// program's timing log. They are made only when the program asks for them
// (it sets `korvelanthPageTiming` before the page's script runs and writes
// every mark to its log); otherwise nothing is recorded.
const asked = globalThis.korvelanthPageTiming === true;

export function markStep(name) {
  if (asked) performance.mark(name);
}
