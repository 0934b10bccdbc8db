// Where input is meant for something other than reading: the page's regions
// that belong to a panel or an overlay (a press, click or wheel turn inside
// them is not a reading gesture), the controls inside the page itself, and
// the fields that take typed keys.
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

// Links and controls take their own clicks, also inside a text page.
const CONTROL_SELECTOR = [
  'a[href]',
  'button',
  'input',
  'select',
  'textarea',
  'label',
  'summary',
  '[contenteditable]:not([contenteditable="false"])',
  '[role="button"]',
  '[role="link"]',
].join(',');

export function landsOnControl(event) {
  return event.composedPath().some((node) => node instanceof Element && node.matches(CONTROL_SELECTOR));
}

// Inputs that take no typed text: a key pressed while a slider, a check box
// or a radio button has the focus is still a reading key.
const UNTYPED_INPUT_TYPES = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
]);

export function typesIntoField(event) {
  const { target } = event;
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLInputElement && !UNTYPED_INPUT_TYPES.has(target.type);
}
