// Keys, side buttons, clicks and the wheel, through window-level listeners
// that tell reading gestures from input meant for the panels, the overlays,
// the fields and the links and controls inside the page.
// The tables below map each input to an action; what the action does belongs
// to the module that does it.
//
// Hears: panDragEnded (the click that ends a drag turns no page),
// panelOpened and panelClosed (which dropdown menu is open).
// Actions: stepPage, stepView, goToPage, moveVolume, toggleSpread,
// toggleBind, zoomAt, zoomBy, resetZoom, openPanel, closePanel, togglePanel,
// toggleBookmark, openFileDialog, stepThumbSize, assignCapturedKey,
// endKeyCapture, answerResume.
import { routeKeyDown, routeWheel } from '../state/gestures.js';
import { isUiTarget, landsOnControl, regionOf, typesIntoField } from './ui_regions.js';

const KEY_ZOOM_FACTOR = 1.25;
const BACK_BUTTON = 3;
const FORWARD_BUTTON = 4;
const DROPDOWNS = ['menu', 'displayMenu', 'settingsMenu'];

// The selection's ends, or null when nothing is selected.
function selectionEnds() {
  const selection = document.getSelection();
  if (selection === null || selection.isCollapsed) return null;
  return [selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset];
}

const sameEnds = (a, b) => a !== null && b !== null && a.every((part, i) => part === b[i]);

export function createInput({ state, bus, actions }) {
  // A side button's used mark: it served as a wheel modifier, so its release
  // does not also turn a page.
  const back = { held: false, used: false };
  const forward = { held: false, used: false };
  let swallowNextClick = false;
  // The selection as the last left press found it.
  let selectionAtPress = null;
  const openDropdowns = new Set();

  // The key assignment's action ids.
  const keyActions = {
    prev: () => actions.stepPage(-1),
    next: () => actions.stepPage(1),
    home: () => actions.goToPage(0),
    end: () => actions.goToPage(state.pageCount - 1),
    toggleSpread: () => actions.toggleSpread(),
    toggleBind: () => actions.toggleBind(),
    zoomIn: () => actions.zoomBy(KEY_ZOOM_FACTOR),
    zoomOut: () => actions.zoomBy(1 / KEY_ZOOM_FACTOR),
    zoomReset: () => actions.resetZoom(),
    toggleGrid: () => actions.togglePanel('grid'),
    toggleBookmark: () => actions.toggleBookmark(),
    bookmarksList: () => actions.togglePanel('bookmarks'),
    openFile: () => actions.openFileDialog(),
    toggleHelp: () => actions.openPanel('help'),
  };

  // The other outcomes of a key press.
  const keyEffects = {
    assign: (event) => actions.assignCapturedKey({ key: event.key, ctrl: event.ctrlKey }),
    endCapture: () => actions.endKeyCapture(),
    cancelResume: () => actions.answerResume('cancel'),
    closeHelp: () => actions.closePanel('help'),
    closeKeybind: () => actions.closePanel('keybind'),
    closeAbout: () => actions.closePanel('about'),
    stepBackTexts: () => actions.closePanel('texts'),
    closeGrid: () => actions.closePanel('grid'),
    closeBookmarkPanel: () => actions.closePanel('bookmarks'),
    closeDropdowns: () => DROPDOWNS.forEach((name) => actions.closePanel(name)),
  };

  // What a wheel turn does.
  const wheelEffects = {
    thumbSize: (route) => actions.stepThumbSize(route.step),
    zoom: (route, event) => {
      if (route.usesBack) back.used = true;
      actions.zoomAt(event.clientX, event.clientY, route.factor);
    },
    volume: (route) => {
      forward.used = true;
      if (route.offset !== 0) actions.moveVolume(route.offset);
    },
    view: (route) => actions.stepView(route.direction),
  };

  function onKeyDown(event) {
    const press = {
      key: event.key,
      ctrlKey: event.ctrlKey,
      inTextField: typesIntoField(event),
      menuOpen: openDropdowns.size > 0,
    };
    const route = routeKeyDown(state, press, state.keymap);
    if (route.prevent) event.preventDefault();
    if (route.effect === 'action') keyActions[route.action]();
    else if (route.effect !== null) keyEffects[route.effect](event);
  }

  function onWheel(event) {
    const region = regionOf(event);
    const route = routeWheel(state, {
      deltaY: event.deltaY,
      ctrlKey: event.ctrlKey,
      backHeld: back.held,
      forwardHeld: forward.held,
      overUi: region !== null && region.id !== 'grid',
    });
    if (route.prevent) event.preventDefault();
    if (route.effect !== null) wheelEffects[route.effect](route, event);
  }

  function onMouseDown(event) {
    if (event.button === 0) selectionAtPress = selectionEnds();
    if (event.button !== BACK_BUTTON && event.button !== FORWARD_BUTTON) return;
    event.preventDefault();
    Object.assign(event.button === BACK_BUTTON ? back : forward, { held: true, used: false });
  }

  function releaseSideButton(event, button, direction) {
    event.preventDefault();
    if (button.used) button.used = false;
    else actions.stepPage(direction);
  }

  function onMouseUp(event) {
    if (event.button === BACK_BUTTON) back.held = false;
    if (event.button === FORWARD_BUTTON) forward.held = false;
    if (state.gridOpen || isUiTarget(event)) return;
    if (event.button === BACK_BUTTON) releaseSideButton(event, back, -1);
    if (event.button === FORWARD_BUTTON) releaseSideButton(event, forward, 1);
  }

  // The reading overlays that take clicks for themselves.
  const overlayOpen = () =>
    state.gridOpen ||
    state.bookmarkPanelOpen ||
    state.helpOpen ||
    state.keybindOpen ||
    state.aboutOpen ||
    state.textsOpen;

  // A press that leaves a selection other than the one it found has made or
  // extended it: its click is the end of selecting text.
  function endsSelecting() {
    const ends = selectionEnds();
    return ends !== null && !sameEnds(ends, selectionAtPress);
  }

  // A click outside the open dropdown menu closes it; otherwise it turns the
  // view on, unless it was meant for a link or a control inside the page or
  // ended a text selection.
  function onClick(event) {
    if (swallowNextClick) {
      swallowNextClick = false;
      return;
    }
    if (overlayOpen() || isUiTarget(event)) return;
    const open = DROPDOWNS.find((name) => openDropdowns.has(name));
    if (open) actions.closePanel(open);
    else if (!landsOnControl(event) && !endsSelecting()) actions.stepView(1);
  }

  function onContextMenu(event) {
    event.preventDefault();
    if (!overlayOpen() && !isUiTarget(event) && !landsOnControl(event)) actions.stepView(-1);
  }

  bus.on('panDragEnded', ({ swallowClick }) => {
    if (swallowClick) swallowNextClick = true;
  });
  bus.on('panelOpened', ({ panel }) => {
    if (DROPDOWNS.includes(panel)) openDropdowns.add(panel);
  });
  bus.on('panelClosed', ({ panel }) => openDropdowns.delete(panel));

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('wheel', onWheel, { passive: false });
  window.addEventListener('mousedown', onMouseDown);
  window.addEventListener('mouseup', onMouseUp);
  window.addEventListener('click', onClick);
  window.addEventListener('contextmenu', onContextMenu);
}
