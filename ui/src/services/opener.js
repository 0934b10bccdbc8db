// Opening books, the window title and the start-up flow. Each opener changes
// the shared state only once its command has succeeded, so a failed open
// leaves the previous book on screen.
//
// Dispatches: openStarted, bookOpened, endBehaviorChanged, resumeOffered,
// noBookAtStart.
// Does the actions openPath, openFileDialog, openFolderDialog and
// chooseEndBehavior.
import * as api from '../bridge/api.js';
import * as shell from '../bridge/shell.js';
import { markStep } from './page_timing.js';
import { baseName, extensionOf, FILE_DIALOG_FILTERS, openerKind } from './paths.js';

export function createOpener({ state, bus, cache, pdf, navigation }) {
  function updateWindowTitle() {
    const title = state.anchor === null ? 'Korvelanth' : `Korvelanth - ${baseName(state.anchor)}`;
    shell.setTitle(title).catch(() => {});
  }

  function chooseEndBehavior(mode) {
    state.endBehavior = mode;
    bus.dispatch('endBehaviorChanged', { mode });
    api.setEndBehavior(mode).catch(() => {});
  }

  // The book's pages are in place; the others hear of it and show it.
  function installBook(kind, anchor, { count, index, text = null, markdown = false }) {
    state.openGeneration += 1;
    state.bookKind = kind;
    cache.clearPageCaches();
    navigation.enterBook(count, index);
    // The first page's bytes are asked for before anything else hears of the
    // book; the page view joins this request.
    if (kind !== 'text') cache.getPageUrl(index).catch(() => {});
    state.anchor = anchor;
    updateWindowTitle();
    bus.dispatch('bookOpened', { kind, anchor, pageCount: count, text, markdown });
  }

  // Runs an opener's steps, which resolve to whether they installed the book
  // (an open that gave way to a later one did not); a failure becomes the
  // alert and "not opened".
  async function attempt(steps) {
    bus.dispatch('openStarted');
    try {
      return await steps();
    } catch (error) {
      alert(`開けませんでした: ${error instanceof Error ? error.message : String(error)}`);
      return false;
    }
  }

  const openArchiveBook = (path, reset) =>
    attempt(async () => {
      const opened = await api.openArchive(path, reset);
      installBook('archive', path, { count: opened.count, index: opened.initialIndex });
      return true;
    });

  const openFolderBook = (path, reset) =>
    attempt(async () => {
      let recursive = false;
      if (await api.hasSubfolders(path)) {
        recursive = await shell.ask(
          'このフォルダには下層フォルダがあります。中の画像も読み込みますか？',
          { title: 'Korvelanth', kind: 'info' },
        );
      }
      const opened = await api.openFolder(path, recursive, reset);
      installBook('archive', opened.dir, { count: opened.count, index: opened.initialIndex });
      return true;
    });

  const clampedPage = (positions, path, pageCount) =>
    Math.min(positions[path] ?? 0, Math.max(0, pageCount - 1));

  async function savedPage(path, pageCount) {
    const { positions } = await api.getHistory();
    return clampedPage(positions, path, pageCount);
  }

  // A PDF open begun later wins over one still on its way: the earlier one
  // drops its document if it has not replaced the loaded one yet, and is not
  // installed once its document is no longer the loaded one, so that one
  // PDF's title and page count never stand over another's document.
  let pdfOpensBegun = 0;

  // The file is read, pdf.js and its worker start and the history is looked
  // up all at once; the document loads once the first three are there. The
  // first page is fetched from the document before the book is installed, so
  // that its drawing reaches the worker before the rest of the program hears
  // of the book and keeps the page's thread busy.
  const openPdfBook = (path, reset) =>
    attempt(async () => {
      markStep('pdf-open');
      pdfOpensBegun += 1;
      const ticket = pdfOpensBegun;
      const history = reset ? null : api.getHistory();
      history?.catch(() => {});
      const loaded = await pdf.load(() => api.readFileBytes(path), {
        givenUp: () => ticket !== pdfOpensBegun,
      });
      if (loaded === null) return false;
      markStep('pdf-loaded');
      const count = loaded.pageCount;
      const index = history ? clampedPage((await history).positions, path, count) : 0;
      // Another document may have replaced this one at each wait; readyPage
      // would fetch a page of that one.
      if (!loaded.isLoaded()) return false;
      await pdf.readyPage(index).catch(() => {});
      if (!loaded.isLoaded()) return false;
      installBook('pdf', path, { count, index });
      return true;
    });

  // The text is laid out when it is shown, so the saved page is looked up
  // once the text reader has counted the pages.
  const openTextBook = (path, reset) =>
    attempt(async () => {
      const text = await api.readTextFile(path);
      installBook('text', path, { count: 1, index: 0, text, markdown: extensionOf(path) === 'md' });
      if (reset) return true;
      const start = await savedPage(path, state.pageCount);
      if (start > 0) navigation.resumeAt(start);
      return true;
    });

  const openers = {
    archive: openArchiveBook,
    folder: openFolderBook,
    pdf: openPdfBook,
    text: openTextBook,
  };

  // With `reset`, the book starts at its first page whatever was saved.
  const openPath = (path, { reset = false } = {}) => openers[openerKind(path)](path, reset);

  async function openFileDialog() {
    const path = await shell.openFileDialog(FILE_DIALOG_FILTERS);
    if (path) await openPath(path);
  }

  async function openFolderDialog() {
    const path = await shell.openFolderDialog();
    if (path) await openFolderBook(path, false);
  }

  function onDrop(event) {
    if (event.type === 'drop' && event.paths?.length > 0) openPath(event.paths[0]);
  }

  // The start screen waits for the launch path, so that it never shows for a
  // moment before a book given at launch.
  async function startupFlow() {
    try {
      const launchPath = await api.getLaunchPath();
      if (launchPath) {
        if (!(await openPath(launchPath))) bus.dispatch('noBookAtStart');
        return;
      }
      bus.dispatch('noBookAtStart');
      const generation = state.openGeneration;
      const history = await api.getHistory();
      chooseEndBehavior(history.endBehavior ?? 'loop');
      const last = history.lastOpened;
      // A book dropped or chosen while the history was on its way stays in
      // front; offering to resume another one over it would hide it.
      if (last && state.openGeneration === generation) {
        bus.dispatch('resumeOffered', { path: last, page: history.positions[last] ?? 0 });
      }
    } catch (error) {
      bus.dispatch('noBookAtStart');
      console.error('履歴の読み込みに失敗:', error);
    }
  }

  return { openPath, openFileDialog, openFolderDialog, chooseEndBehavior, onDrop, startupFlow };
}
