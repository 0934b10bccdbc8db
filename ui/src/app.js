// The wiring module: builds the services and the components, binds the
// actions to the modules that do them and runs the start-up flow. Components
// meet only over the event bus and the actions; each gets from here the few
// services it needs.
import * as shell from './bridge/shell.js';
import { createBookmarkPanel } from './components/bookmark_panel.js';
import { createBottomBar } from './components/bottom_bar.js';
import { createFolderTree } from './components/folder_tree.js';
import { createInput } from './components/input.js';
import { createMenus } from './components/menus.js';
import { createNavigator } from './components/navigator.js';
import { createPagePrimer } from './components/page_primer.js';
import { createPageView } from './components/page_view.js';
import { createProgressPill } from './components/progress_pill.js';
import { createResumeDialog } from './components/resume_dialog.js';
import { createShelfStrip } from './components/shelf_strip.js';
import { createTextReader } from './components/text_reader.js';
import { createThumbGrid } from './components/thumb_grid.js';
import { createActions } from './services/actions.js';
import { createNavigation } from './services/navigation.js';
import { createOpener } from './services/opener.js';
import { createPageCache } from './services/page_cache.js';
import { createPageSource } from './services/page_source.js';
import { markStep } from './services/page_timing.js';
import { createPdfDocument } from './services/pdf_document.js';
import { installTestInterface } from './services/test_interface.js';
import { createThumbProgress } from './services/thumb_progress.js';
import { createEventBus } from './state/events.js';
import { readPrefs } from './state/prefs.js';
import { state } from './state/store.js';

const ELEMENT_IDS = [
  'viewer',
  'page',
  'page-primer',
  'spread',
  'page-left',
  'page-right',
  'textview',
  'hint',
  'open-btn',
  'bar',
  'prev',
  'next',
  'prev-vol',
  'next-vol',
  'seek',
  'counter',
  'menu',
  'display-menu',
  'settings-menu',
  'menu-btn',
  'display-menu-btn',
  'settings-menu-btn',
  'topbar',
  'bind-toggle',
  'bind-arrow',
  'cache-custom-radio',
  'cache-custom-mb',
  'cache-usage-fill',
  'cache-usage-text',
  'help',
  'help-close',
  'help-kb-rows',
  'keybind',
  'keybind-close',
  'keybind-reset',
  'keybind-table',
  'about',
  'about-close',
  'about-version',
  'textview-body',
  'texts',
  'texts-close',
  'texts-list',
  'texts-reader',
  'texts-reader-body',
  'progress',
  'progress-text',
  'progress-fill',
  'resume-dialog',
  'resume-name',
  'resume-page',
  'resume-continue',
  'resume-restart',
  'resume-cancel',
];

function findElements() {
  const elements = {};
  for (const id of ELEMENT_IDS) {
    elements[id.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = document.getElementById(id);
  }
  return elements;
}

// The page view may put the element itself on screen.
function decodeImage(url) {
  const image = new Image();
  image.alt = '';
  image.draggable = false;
  image.src = url;
  return image.decode().then(() => image);
}

function showVersion(line) {
  shell
    .getVersion()
    .then((version) => {
      line.textContent = `バージョン ${version}`;
    })
    .catch((error) => console.error('バージョン取得に失敗:', error));
}

export function start() {
  markStep('script-start');
  shell.install();
  const storage = window.localStorage;
  Object.assign(state, readPrefs(storage));
  const elements = findElements();
  const bus = createEventBus();
  const { actions, bind } = createActions();

  const pdf = createPdfDocument();
  const source = createPageSource({ state, pdf });
  const primer = createPagePrimer({ state, elements, bus });
  const cache = createPageCache({
    state,
    source,
    // PDF pages are drawn at the size the viewer shows them at.
    view: () => ({
      width: elements.viewer.clientWidth,
      height: elements.viewer.clientHeight,
      pixelRatio: window.devicePixelRatio,
    }),
    urls: URL,
    decode: (url, dims) => decodeImage(url).then((image) => primer.prime(image, dims)),
    bus,
    timers: { setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (t) => clearTimeout(t) },
  });
  const navigation = createNavigation({ state, bus, actions });
  const opener = createOpener({ state, bus, cache, pdf, navigation });

  // In the order in which they hear of an opened book.
  createShelfStrip({ state, bus, actions, thumbnails: source });
  const bookmarks = createBookmarkPanel({ state, bus, actions, thumbnails: source });
  const tree = createFolderTree({ state, storage, bus, actions });
  createBottomBar({ state, elements, bus, actions });
  const grid = createThumbGrid({ state, bus, actions, thumbnails: source });
  createThumbProgress({ bus });
  createProgressPill({ elements, bus });
  const view = createPageView({ state, elements, cache, storage, bus, actions });
  const textReader = createTextReader({ state, elements, storage, bus, navigation });
  createNavigator({ state, bus, actions, thumbnails: source });
  const menus = createMenus({ state, elements, storage, bus, actions });
  const resume = createResumeDialog({ state, elements, bus, actions });
  createInput({ state, bus, actions });

  // A text book zooms by its font size.
  const zoomsText = () => state.bookKind === 'text';
  bind(
    {
      openPath: opener.openPath,
      openFileDialog: opener.openFileDialog,
      openFolderDialog: opener.openFolderDialog,
      chooseEndBehavior: opener.chooseEndBehavior,
      goToPage: navigation.goToPage,
      stepPage: navigation.stepPage,
      stepView: navigation.stepView,
      moveVolume: (offset) => navigation.moveVolume(offset),
      toggleSpread: view.toggleSpread,
      toggleBind: view.toggleBind,
      setFitMode: view.setFitMode,
      rotate: view.rotate,
      zoomAt: (x, y, factor) =>
        zoomsText() ? textReader.scaleTextFont(factor) : view.zoomAt(x, y, factor),
      zoomBy: (factor) => (zoomsText() ? textReader.scaleTextFont(factor) : view.zoomBy(factor)),
      resetZoom: view.resetZoom,
      panTo: view.panTo,
      toggleBookmark: bookmarks.toggleBookmark,
      stepThumbSize: grid.stepThumbSize,
      setCacheBudget: (mb) => cache.setCacheBudget(mb, storage),
      assignCapturedKey: menus.assignCapturedKey,
      endKeyCapture: menus.endKeyCapture,
      answerResume: resume.answerResume,
    },
    {
      grid: grid.panel,
      bookmarks: bookmarks.panel,
      texts: textReader.panel,
      ...menus.panels,
    },
  );

  if (window.location.protocol === 'http:') installTestInterface(window, { state, tree, cache });
  actions.setFitMode(state.fitMode);
  showVersion(elements.aboutVersion);
  shell.onDragDropEvent(opener.onDrop);
  opener.startupFlow();
}
