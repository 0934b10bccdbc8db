// Opening books, the window title and the start-up flow. Each opener changes
// the shared state only once its command has succeeded, so a failed open
// leaves the previous book on screen.
import * as api from '../bridge/api.js';
import * as shell from '../bridge/shell.js';
import { baseName, extensionOf, FILE_DIALOG_FILTERS, openerKind } from './paths.js';
import { loadPdfDocument } from './pdf_pages.js';

export function createOpener({ state, elements, cache, view, hooks }) {
  const { hint, seek, menu, resumeDialog, resumeName, resumePage } = elements;
  const { resumeContinue, resumeRestart, resumeCancel } = elements;

  function updateWindowTitle() {
    const title = state.anchor === null ? 'Korvelanth' : `Korvelanth - ${baseName(state.anchor)}`;
    shell.setTitle(title).catch(() => {});
  }

  function chooseEndBehavior(mode) {
    state.endBehavior = mode;
    for (const item of menu.querySelectorAll('[data-end]')) {
      item.classList.toggle('active', item.dataset.end === mode);
    }
    api.setEndBehavior(mode).catch(() => {});
  }

  function beginOpen() {
    hooks.stopThumbProgressPoll();
    resumeDialog.classList.add('hidden');
  }

  function installBook({ setsSeekRange }) {
    updateWindowTitle();
    if (state.shelfOpen) hooks.refreshShelfButton();
    hooks.reloadBookmarkedPages(state.anchor);
    hooks.locateInTree(state.anchor);
    hint.classList.add('hidden');
    seek.disabled = false;
    if (setsSeekRange) seek.max = String(state.pageCount - 1);
    if (state.gridOpen) hooks.closeGrid();
  }

  function newBook(kind) {
    state.openGeneration += 1;
    state.bookKind = kind;
    cache.clearPageCaches();
  }

  // Runs an opener's steps; a failure becomes the alert and "not opened".
  async function attempt(steps) {
    beginOpen();
    try {
      await steps();
      return true;
    } catch (error) {
      alert(`開けませんでした: ${error instanceof Error ? error.message : String(error)}`);
      return false;
    }
  }

  async function installPaged(path, anchor, { count, initialIndex }) {
    newBook('archive');
    state.pageCount = count;
    state.pageIndex = initialIndex;
    state.anchor = anchor;
    installBook({ setsSeekRange: true });
    hooks.startThumbProgressPoll();
    await view.showCurrentView();
  }

  const openArchiveBook = (path, reset = false) =>
    attempt(async () => {
      const opened = await api.openArchive(path, reset);
      await installPaged(path, path, opened);
    });

  const openFolderBook = (path, reset = false) =>
    attempt(async () => {
      let recursive = false;
      if (await api.hasSubfolders(path)) {
        recursive = await shell.ask(
          'このフォルダには下層フォルダがあります。中の画像も読み込みますか？',
          { title: 'Korvelanth', kind: 'info' },
        );
      }
      const opened = await api.openFolder(path, recursive, reset);
      await installPaged(path, opened.dir, opened);
    });

  async function savedPage(path) {
    const { positions } = await api.getHistory();
    return Math.min(positions[path] ?? 0, Math.max(0, state.pageCount - 1));
  }

  const openPdfBook = (path, reset = false) =>
    attempt(async () => {
      const bytes = await api.readFileBytes(path);
      const loaded = await loadPdfDocument(bytes);
      if (state.pdfLoadingTask) await state.pdfLoadingTask.destroy().catch(() => {});
      state.pdfLoadingTask = loaded.task;
      state.pdfDocument = loaded.document;
      newBook('pdf');
      state.pageCount = loaded.document.numPages;
      state.pageIndex = reset ? 0 : await savedPage(path);
      state.anchor = path;
      installBook({ setsSeekRange: true });
      await view.showCurrentView();
    });

  const openTextBook = (path, reset = false) =>
    attempt(async () => {
      const text = await api.readTextFile(path);
      newBook('text');
      state.pageIndex = 0;
      state.pageCount = 1;
      state.anchor = path;
      installBook({ setsSeekRange: false });
      hooks.renderTextBook(text, extensionOf(path) === 'md');
      if (reset) return;
      const start = await savedPage(path);
      if (start > 0) {
        state.pageIndex = start;
        hooks.showTextPage(start);
      }
    });

  const openers = {
    archive: openArchiveBook,
    folder: openFolderBook,
    pdf: openPdfBook,
    text: openTextBook,
  };

  const openPath = (path) => openers[openerKind(path)](path);

  async function openFileDialog() {
    const path = await shell.openFileDialog(FILE_DIALOG_FILTERS);
    if (path) await openPath(path);
  }

  async function openFolderDialog() {
    const path = await shell.openFolderDialog();
    if (path) await openFolderBook(path);
  }

  function onDrop(event) {
    if (event.type === 'drop' && event.paths?.length > 0) openPath(event.paths[0]);
  }

  function showResumeDialog(lastOpened, page) {
    resumeName.textContent = baseName(lastOpened);
    resumePage.textContent = String(page + 1);
    resumeContinue.onclick = () => {
      resumeDialog.classList.add('hidden');
      openPath(lastOpened);
    };
    resumeRestart.onclick = () => {
      resumeDialog.classList.add('hidden');
      openers[openerKind(lastOpened)](lastOpened, true);
    };
    resumeCancel.onclick = () => {
      resumeDialog.classList.add('hidden');
      openFileDialog();
    };
    resumeDialog.classList.remove('hidden');
  }

  async function startupFlow() {
    try {
      const launchPath = await api.getLaunchPath();
      if (launchPath) {
        await openPath(launchPath);
        return;
      }
      const generation = state.openGeneration;
      const history = await api.getHistory();
      chooseEndBehavior(history.endBehavior ?? 'loop');
      const last = history.lastOpened;
      // A book dropped or chosen while the history was on its way stays in
      // front; offering to resume another one over it would hide it.
      if (last && state.openGeneration === generation) {
        showResumeDialog(last, history.positions[last] ?? 0);
      }
    } catch (error) {
      console.error('履歴の読み込みに失敗:', error);
    }
  }

  return {
    openPath,
    openArchiveBook,
    openFolderBook,
    openPdfBook,
    openTextBook,
    openFileDialog,
    openFolderDialog,
    updateWindowTitle,
    chooseEndBehavior,
    onDrop,
    startupFlow,
  };
}
