// The wiring module: builds the components, hands each its collaborators and
// runs the start-up flow. Components never hold one another; what one needs
// of another arrives here as a function in `hooks`.
import * as shell from './bridge/shell.js';
import { createBookmarkPanel } from './components/bookmark_panel.js';
import { createFolderTree } from './components/folder_tree.js';
import { createInput } from './components/input.js';
import { createMenus } from './components/menus.js';
import { createNavigation } from './components/navigation.js';
import { createNavigator } from './components/navigator.js';
import { createPageView } from './components/page_view.js';
import { createProgressPill } from './components/progress_pill.js';
import { createShelfStrip } from './components/shelf_strip.js';
import { createTextReader } from './components/text_reader.js';
import { createThumbGrid } from './components/thumb_grid.js';
import { createOpener } from './services/opener.js';
import { createPageCache } from './services/page_cache.js';
import { createPageSource } from './services/page_source.js';
import { loadKeymap } from './state/keymap.js';
import { readPrefs } from './state/prefs.js';
import { state } from './state/store.js';

const ELEMENT_IDS = [
  'viewer',
  'page',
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

function decodeImage(url) {
  const image = new Image();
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
  shell.install();
  const storage = window.localStorage;
  Object.assign(state, readPrefs(storage));
  state.keymap = loadKeymap(storage);
  const elements = findElements();

  const hooks = {};
  const menus = createMenus({ state, elements, storage, hooks });
  const textReader = createTextReader({ state, elements, storage, hooks });
  const folderTree = createFolderTree({ state, storage, hooks });
  Object.assign(hooks, {
    ...createProgressPill({ elements }),
    ...createShelfStrip({ state, hooks }),
    ...createBookmarkPanel({ state, hooks }),
    ...folderTree,
    ...createThumbGrid({ state, hooks }),
    ...textReader,
    ...createNavigator({ state, hooks }),
    ...menus,
  });
  const source = createPageSource(state, async (index) => {
    const image = await decodeImage(await cache.getPageUrl(index));
    return { w: image.naturalWidth, h: image.naturalHeight, animated: false };
  });
  const cache = createPageCache({
    state,
    source,
    urls: URL,
    decode: decodeImage,
    refreshCacheUsage: hooks.refreshCacheUsage,
    timers: { setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (t) => clearTimeout(t) },
  });
  const view = createPageView({ state, elements, cache, storage, hooks });
  const opener = createOpener({ state, elements, cache, view, hooks });
  Object.assign(
    hooks,
    createNavigation({ state, elements, view, opener }),
    createInput({ state, elements, storage, view, opener, hooks }),
    {
      openPath: opener.openPath,
      openFileDialog: opener.openFileDialog,
      openFolderDialog: opener.openFolderDialog,
      chooseEndBehavior: opener.chooseEndBehavior,
      thumbnailBlob: source.thumbnailBlob,
      setCacheBudget: (mb) => cache.setCacheBudget(mb, storage),
      cacheBytes: cache.cacheBytes,
      applyPan: view.applyPan,
      displaySize: view.displaySize,
      viewCanPan: view.viewCanPan,
      resetZoom: view.resetZoom,
      setFitMode: view.setFitMode,
      toggleSpread: view.toggleSpread,
      toggleBind: view.toggleBind,
      rotateView: view.rotateView,
      swallowClick: () => {
        view.swallowNextClick = true;
      },
    },
  );

  elements.openBtn.addEventListener('click', () => opener.openFileDialog());
  window.addEventListener('resize', () => {
    if (state.bookKind === 'text') textReader.paginateText();
    else view.layoutView();
  });

  view.setFitMode(state.fitMode);
  menus.updateBindButton();
  if (state.spreadMode) view.markSpreadChoice();
  folderTree.updateSortBar();
  showVersion(elements.aboutVersion);
  menus.setupBudgetControls();
  shell.onDragDropEvent(opener.onDrop);

  opener.startupFlow();
  return hooks;
}
