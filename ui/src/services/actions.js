// What the user can ask for, by name. app.js creates the actions object before
// the components, hands it to those that need it, and then binds every name
// to the one service or component that does it. A component asks for an
// action through the object, never through the module that does it.
//
//   openPath(path, {reset}) → Promise<boolean>   opener (true once opened)
//   openFileDialog(), openFolderDialog()         opener
//   chooseEndBehavior(mode)                      opener
//   goToPage(index), stepPage(direction), stepView(direction),
//   moveVolume(offset)                           navigation
//   toggleSpread(), toggleBind(), setFitMode(mode), rotate(),
//   zoomAt(x, y, factor), zoomBy(factor), resetZoom(),
//   panTo({panX, panY})                          page view (zoom: the text
//                                                reader for a text book)
//   openPanel(name), closePanel(name), togglePanel(name)
//                                                the panel's component
//   toggleBookmark()                             bookmark panel
//   stepThumbSize(step)                          thumbnail grid
//   setCacheBudget(mb)                           page cache
//   assignCapturedKey({key, ctrl}), endKeyCapture()
//                                                menus (key assignment page)
//   answerResume(choice)                         resume dialog ("continue",
//                                                "restart" or "cancel")
//
// Closing the enclosed texts goes back from a text to their list first.

export const PANEL_NAMES = Object.freeze([
  'grid',
  'bookmarks',
  'texts',
  'help',
  'keybind',
  'about',
  'menu',
  'displayMenu',
  'settingsMenu',
]);

const PANEL_ACTIONS = ['openPanel', 'closePanel', 'togglePanel'];

export const ACTION_NAMES = Object.freeze([
  'openPath',
  'openFileDialog',
  'openFolderDialog',
  'chooseEndBehavior',
  'goToPage',
  'stepPage',
  'stepView',
  'moveVolume',
  'toggleSpread',
  'toggleBind',
  'setFitMode',
  'rotate',
  'zoomAt',
  'zoomBy',
  'resetZoom',
  'panTo',
  ...PANEL_ACTIONS,
  'toggleBookmark',
  'stepThumbSize',
  'setCacheBudget',
  'assignCapturedKey',
  'endKeyCapture',
  'answerResume',
]);

// The names of `table` must be exactly `expected`: a missing or unknown name
// is a wiring mistake.
function checkNames(what, table, expected) {
  const names = Object.keys(table);
  const missing = expected.filter((name) => !names.includes(name));
  const unknown = names.filter((name) => !expected.includes(name));
  if (missing.length > 0 || unknown.length > 0) {
    throw new TypeError(`${what}: missing ${missing.join(', ') || '-'}; unknown ${unknown.join(', ') || '-'}`);
  }
}

// Returns {actions, bind}. `bind(handlers, panels)` is called once:
// `handlers` holds a function for every action but the panel ones, `panels`
// {open, close, isOpen} for every name of PANEL_NAMES.
export function createActions() {
  let handlers = null;
  let panels = null;

  function panel(name) {
    if (!Object.hasOwn(panels, name)) throw new TypeError(`unknown panel: ${name}`);
    return panels[name];
  }

  const panelActions = {
    openPanel: (name) => panel(name).open(),
    closePanel: (name) => panel(name).close(),
    togglePanel: (name) => {
      const chosen = panel(name);
      return chosen.isOpen() ? chosen.close() : chosen.open();
    },
  };

  function run(name, args) {
    if (handlers === null) throw new Error(`action ${name} before the actions were bound`);
    return handlers[name](...args);
  }

  const actions = Object.freeze(
    Object.fromEntries(ACTION_NAMES.map((name) => [name, (...args) => run(name, args)])),
  );

  function bind(handlerTable, panelTable) {
    if (handlers !== null) throw new Error('the actions are bound already');
    checkNames(
      'action handlers',
      handlerTable,
      ACTION_NAMES.filter((name) => !PANEL_ACTIONS.includes(name)),
    );
    checkNames('panels', panelTable, PANEL_NAMES);
    panels = { ...panelTable };
    handlers = { ...handlerTable, ...panelActions };
  }

  return { actions, bind };
}
