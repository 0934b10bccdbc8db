// Page and volume moves, the end of a book and saving the position.
export function createNavigation() {
  return {};
}
