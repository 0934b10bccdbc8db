// Which reading gesture a key press or a wheel turn is, from the open
// overlays and the event alone. Pure: the input component carries the
// answers out.
import { matchesBinding } from './keymap.js';

// Step 12 of key handling, in keymap order. The help, grid and bookmark-list
// keys are examined earlier, before an open grid or panel holds keys back.
const READING_ACTIONS = [
  'prev',
  'next',
  'home',
  'end',
  'toggleSpread',
  'toggleBind',
  'zoomIn',
  'zoomOut',
  'zoomReset',
  'toggleBookmark',
  'openFile',
];

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);

const NOTHING = { prevent: false, effect: null };
const only = (effect) => ({ prevent: false, effect });
const action = (id) => ({ prevent: true, effect: 'action', action: id });

// The first step of the handling order that applies to a key press:
// { prevent, effect, action }. `press` holds key and ctrlKey, whether it was
// typed into a text field (inTextField) and whether a dropdown menu is open
// (menuOpen). Effects: null (nothing), "assign" and "endCapture" (the key
// assignment page's wait), "cancelResume", "closeHelp", "closeKeybind",
// "closeAbout", "stepBackTexts", "closeGrid", "closeBookmarkPanel",
// "closeDropdowns", and "action" with the action id to run.
export function routeKeyDown(ui, press, keymap) {
  const escape = press.key === 'Escape';
  if (ui.captureAction !== null) {
    if (MODIFIER_KEYS.has(press.key)) return { prevent: true, effect: null };
    return { prevent: true, effect: escape ? 'endCapture' : 'assign' };
  }
  // What is typed into a field is the field's; Escape still closes around it.
  if (press.inTextField && !escape) return NOTHING;
  // The resume question: Enter is its focused button's, Escape cancels it
  // unless a menu opened over it is closed first.
  if (ui.resumeOpen) {
    if (press.key === 'Enter') return NOTHING;
    if (escape && !press.menuOpen) return only('cancelResume');
  }
  if (ui.helpOpen) {
    return escape || matchesBinding(press, keymap.toggleHelp) ? only('closeHelp') : NOTHING;
  }
  if (ui.keybindOpen) return escape ? only('closeKeybind') : NOTHING;
  if (ui.aboutOpen) return escape ? only('closeAbout') : NOTHING;
  if (ui.textsOpen) return escape ? only('stepBackTexts') : NOTHING;
  for (const id of ['toggleHelp', 'toggleGrid', 'bookmarksList']) {
    if (matchesBinding(press, keymap[id])) return action(id);
  }
  if (ui.gridOpen) return escape ? only('closeGrid') : NOTHING;
  if (ui.bookmarkPanelOpen) return escape ? only('closeBookmarkPanel') : NOTHING;
  if (escape) return only('closeDropdowns');
  const id = READING_ACTIONS.find((candidate) => matchesBinding(press, keymap[candidate]));
  return id === undefined ? NOTHING : action(id);
}

export const WHEEL_ZOOM_FACTOR = 1.15;
export const THUMB_SIZE_STEP = 10;

// One wheel event is one step: { prevent, effect, ... } with effects null,
// "thumbSize" (step), "zoom" (factor; usesBack when the back button served as
// the modifier), "volume" (offset, or 0 for a horizontal turn) and "view"
// (direction). `wheel` holds deltaY, ctrlKey, the side buttons held and
// where the pointer is (overUi: a UI region other than the grid).
export function routeWheel(ui, wheel) {
  const up = wheel.deltaY < 0;
  if (ui.helpOpen || ui.keybindOpen || ui.aboutOpen || wheel.overUi) return NOTHING;
  if (ui.gridOpen) {
    if (!wheel.ctrlKey) return NOTHING;
    return { prevent: true, effect: 'thumbSize', step: up ? THUMB_SIZE_STEP : -THUMB_SIZE_STEP };
  }
  if (wheel.backHeld || wheel.ctrlKey) {
    const factor = up ? WHEEL_ZOOM_FACTOR : 1 / WHEEL_ZOOM_FACTOR;
    return { prevent: true, effect: 'zoom', factor, usesBack: wheel.backHeld };
  }
  if (wheel.forwardHeld) {
    return { prevent: false, effect: 'volume', offset: Math.sign(wheel.deltaY) };
  }
  if (wheel.deltaY === 0) return NOTHING;
  return { prevent: false, effect: 'view', direction: up ? -1 : 1 };
}
