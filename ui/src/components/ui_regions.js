// The page's regions whose input is meant for a panel or an overlay rather
// than for reading: a press, click or wheel turn inside them is not a reading
// gesture.
const UI_REGIONS = [
  'tree-panel',
  'shelf',
  'bar',
  'topbar',
  'menu',
  'display-menu',
  'settings-menu',
  'grid',
  'hint',
  'bookmarks',
  'resume-dialog',
  'help',
  'keybind',
  'about',
  'navigator-panel',
  'texts',
];
const UI_SELECTOR = UI_REGIONS.map((id) => `#${id}`).join(',');

// The region the event happened in, or null. The event's path is fixed when
// it is dispatched, so a target that an earlier listener removed (a grid cell
// whose click closed the grid) still counts as inside its region.
export function regionOf(event) {
  for (const node of event.composedPath()) {
    if (node instanceof Element && node.matches(UI_SELECTOR)) return node;
  }
  return null;
}

export function isUiTarget(event) {
  return regionOf(event) !== null;
}
