// The navigator minimap of a zoomed page.
export function createNavigator() {
  return {
    updateNavigator() {},
    updateNavigatorRect() {},
    rebuildNavigatorImage() {},
  };
}
