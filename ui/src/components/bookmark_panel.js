// The bookmark list and the bookmark button of the bottom bar.
export function createBookmarkPanel() {
  return {
    reloadBookmarkedPages() {},
    updateBookmarkButton() {},
    toggleBookmark() {},
    toggleBookmarkPanel() {},
    closeBookmarkPanel() {},
  };
}
