// Keys, mouse and wheel, through window-level listeners that tell reading
// gestures from input meant for the panels and overlays. The bottom bar shows
// for a while after each reveal.
import { routeKeyDown, routeWheel } from '../state/gestures.js';
import { assignKey, storeKeymap } from '../state/keymap.js';

const BAR_SHOWN_MS = 1400;
// A pointer this close to the window's bottom edge reveals the bar.
const BAR_REVEAL_EDGE_PX = 64;
const KEY_ZOOM_FACTOR = 1.25;
const BACK_BUTTON = 3;
const FORWARD_BUTTON = 4;

// Input inside these is meant for the panel, not for reading.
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

// The event's path is fixed when it is dispatched, so a target that an earlier
// listener removed (a grid cell whose click closed the grid) still counts as
// inside its region.
function regionOf(event) {
  for (const node of event.composedPath()) {
    if (node instanceof Element && node.matches(UI_SELECTOR)) return node;
  }
  return null;
}

export function isUiTarget(event) {
  return regionOf(event) !== null;
}

export function createInput({ state, elements, storage, view, opener, hooks }) {
  const { bar, viewer, menu, displayMenu, settingsMenu } = elements;
  let barTimer = null;
  // A side button's used mark: it served as a wheel modifier, so its release
  // does not also turn a page.
  const back = { held: false, used: false };
  const forward = { held: false, used: false };

  function revealBar() {
    bar.classList.add('show');
    clearTimeout(barTimer);
    barTimer = setTimeout(() => bar.classList.remove('show'), BAR_SHOWN_MS);
  }

  function zoomAtCentre(factor) {
    const box = viewer.getBoundingClientRect();
    view.zoomAt(box.left + box.width / 2, box.top + box.height / 2, factor);
  }

  const actions = {
    prev: () => hooks.stepPage(-1),
    next: () => hooks.stepPage(1),
    home: () => hooks.goToPage(0),
    end: () => hooks.goToPage(state.pageCount - 1),
    toggleSpread: () => view.toggleSpread(),
    toggleBind: () => view.toggleBind(),
    zoomIn: () => zoomAtCentre(KEY_ZOOM_FACTOR),
    zoomOut: () => zoomAtCentre(1 / KEY_ZOOM_FACTOR),
    zoomReset: () => view.resetZoom(),
    toggleGrid: () => (state.gridOpen ? hooks.closeGrid() : hooks.openGrid()),
    toggleBookmark: () => hooks.toggleBookmark(),
    bookmarksList: () => hooks.toggleBookmarkPanel(),
    openFile: () => opener.openFileDialog(),
    toggleHelp: () => hooks.openHelp(),
  };

  function runAction(id) {
    actions[id]();
  }

  function closeDropdowns() {
    hooks.toggleMainMenu(false);
    hooks.toggleDisplayMenu(false);
    hooks.toggleSettingsMenu(false);
  }

  function endCapture() {
    state.captureAction = null;
    hooks.renderKeybindTable();
  }

  const keyEffects = {
    assign(event) {
      state.keymap = assignKey(state.keymap, state.captureAction, {
        key: event.key,
        ctrl: event.ctrlKey,
      });
      storeKeymap(storage, state.keymap);
      endCapture();
    },
    endCapture,
    closeHelp: () => hooks.closeHelp(),
    closeKeybind: () => hooks.closeKeybind(),
    closeAbout: () => hooks.closeAbout(),
    stepBackTexts: () => hooks.stepBackTexts(),
    closeGrid: () => hooks.closeGrid(),
    closeBookmarkPanel: () => hooks.closeBookmarkPanel(),
    closeDropdowns,
  };

  function onKeyDown(event) {
    const route = routeKeyDown(state, event, state.keymap);
    if (route.prevent) event.preventDefault();
    if (route.effect === 'action') runAction(route.action);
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
    if (route.effect === 'thumbSize') {
      hooks.stepThumbSize(route.step);
    } else if (route.effect === 'zoom') {
      if (route.usesBack) back.used = true;
      view.zoomAt(event.clientX, event.clientY, route.factor);
    } else if (route.effect === 'volume') {
      forward.used = true;
      if (route.offset !== 0) hooks.moveVolume(route.offset);
    } else if (route.effect === 'view') {
      hooks.stepView(route.direction);
    }
  }

  function onMouseDown(event) {
    if (event.button === BACK_BUTTON || event.button === FORWARD_BUTTON) {
      event.preventDefault();
      Object.assign(event.button === BACK_BUTTON ? back : forward, { held: true, used: false });
    } else if (event.button === 0 && !state.gridOpen && !isUiTarget(event)) {
      view.startPanDrag(event);
    }
  }

  function releaseSideButton(event, button, direction) {
    event.preventDefault();
    if (button.used) button.used = false;
    else hooks.stepPage(direction);
  }

  function onMouseUp(event) {
    if (event.button === 0 && view.isPanDragging()) {
      view.endPanDrag(event);
      return;
    }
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

  const dropdownClosers = [
    [menu, () => hooks.toggleMainMenu(false)],
    [displayMenu, () => hooks.toggleDisplayMenu(false)],
    [settingsMenu, () => hooks.toggleSettingsMenu(false)],
  ];

  function onClick(event) {
    if (view.swallowNextClick) {
      view.swallowNextClick = false;
      return;
    }
    if (overlayOpen() || isUiTarget(event)) return;
    const open = dropdownClosers.find(([element]) => !element.classList.contains('hidden'));
    if (open) open[1]();
    else hooks.stepView(1);
  }

  function onContextMenu(event) {
    event.preventDefault();
    if (!overlayOpen() && !isUiTarget(event)) hooks.stepView(-1);
  }

  function onMouseMove(event) {
    if (view.isPanDragging()) view.movePanDrag(event);
    else if (!state.gridOpen && window.innerHeight - event.clientY <= BAR_REVEAL_EDGE_PX) revealBar();
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('wheel', onWheel, { passive: false });
  window.addEventListener('mousedown', onMouseDown);
  window.addEventListener('mouseup', onMouseUp);
  window.addEventListener('click', onClick);
  window.addEventListener('contextmenu', onContextMenu);
  window.addEventListener('mousemove', onMouseMove);
  window.addEventListener('blur', () => view.cancelPanDrag());

  return { revealBar, runAction, isUiTarget };
}
