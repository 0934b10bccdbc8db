// The folder tree panel beside the viewer.
export function createFolderTree() {
  return {
    locateInTree() {},
    updateSortBar() {},
  };
}
