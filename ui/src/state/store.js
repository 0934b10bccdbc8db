// The front end's shared state: a single object because modules cannot assign
// each other's bindings. Any module reads it; each field is written only by
// its owner (app.js sets the preferences' starting values once, before any
// other module exists):
//   bookKind, anchor, openGeneration, endBehavior   services/opener.js
//   pageIndex, pageCount                            services/navigation.js
//   pagesShown, zoom, panX, panY, rotation, fitMode, bindMode, spreadMode
//                                                   components/page_view.js
//   textFontRem, textsOpen                          components/text_reader.js
//   keymap, captureAction, helpOpen, keybindOpen, aboutOpen
//                                                   components/menus.js
//   cacheBudget                                     services/page_cache.js
//   gridOpen                                        components/thumb_grid.js
//   bookmarkPanelOpen                               components/bookmark_panel.js
//   shelfOpen                                       components/shelf_strip.js
//   resumeOpen                                      components/resume_dialog.js
export const state = {
  bookKind: 'archive',
  pageCount: 0,
  pageIndex: 0,
  anchor: null,
  endBehavior: 'loop',
  openGeneration: 0,
  pagesShown: 1,
  zoom: 1,
  panX: 0,
  panY: 0,
  rotation: 0,
  fitMode: 'contain',
  bindMode: 'rtl',
  spreadMode: false,
  textFontRem: 1,
  keymap: {},
  cacheBudget: 512 * 1048576,

  gridOpen: false,
  bookmarkPanelOpen: false,
  shelfOpen: false,
  resumeOpen: false,
  helpOpen: false,
  keybindOpen: false,
  aboutOpen: false,
  textsOpen: false,
  captureAction: null,
};
