// Page and volume moves, the end of a book and saving the position.
export function createNavigation({ state, view }) {
  return {
    goToPage(index) {
      if (state.pageCount === 0) return;
      state.pageIndex = Math.min(state.pageCount - 1, Math.max(0, index));
      view.showCurrentView();
    },
  };
}
