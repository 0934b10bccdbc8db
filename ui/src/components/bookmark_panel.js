// The bookmark list overlay, the set of bookmarked pages of the open book and
// the bar's bookmark button that shows and toggles the current page's mark.
//
// Hears: bookOpened (the book's marked pages), pageShown (the button).
// Dispatches: panelOpened, panelClosed ('bookmarks'). Actions: openPath,
// goToPage. Does the 'bookmarks' panel and toggleBookmark; a failed toggle is
// told to the user.
import * as api from '../bridge/api.js';
import { toCoreError } from '../bridge/errors.js';
import './bookmark_panel.css';

const THUMB_PREFIX = 'data:image/jpeg;base64,';

// `thumbnails.recordThumbnail(index)` resolves to the thumbnail the core
// keeps, or null when it takes the page's thumbnail itself.
export function createBookmarkPanel({ state, bus, actions, thumbnails }) {
  const byId = (id) => document.getElementById(id);
  const panel = byId('bookmarks');
  const cells = byId('bookmarks-scroll');
  const clearBroken = byId('bm-clear-broken');
  const scopeButtons = [byId('bm-scope-file'), byId('bm-scope-all')];
  const button = byId('bookmark-btn');
  let bookmarkScope = 'file';
  let bookmarkedPages = { anchor: null, pages: new Set() };

  const listedAnchor = () => (bookmarkScope === 'file' ? state.anchor : null);

  // Marks of another book than the open one (a reload on its way) mark nothing.
  function updateBookmarkButton() {
    const marked =
      state.anchor !== null &&
      state.pageCount > 0 &&
      bookmarkedPages.anchor === state.anchor &&
      bookmarkedPages.pages.has(state.pageIndex);
    button.classList.toggle('marked', marked);
    button.title = marked ? 'このページのしおりを外すのだ (B)' : 'このページにしおりを挟むのだ (B)';
  }

  async function reloadBookmarkedPages() {
    const { anchor } = state;
    const pages = new Set();
    bookmarkedPages = { anchor, pages };
    if (anchor === null) return;
    try {
      const bookmarks = await api.listBookmarks(anchor);
      if (state.anchor !== anchor) return;
      for (const bookmark of bookmarks) pages.add(bookmark.page);
    } catch (error) {
      console.error('しおり情報の取得に失敗:', error);
    }
    updateBookmarkButton();
  }

  function openBookmarkPanel() {
    state.bookmarkPanelOpen = true;
    panel.classList.remove('hidden');
    bus.dispatch('panelOpened', { panel: 'bookmarks' });
    loadBookmarkList();
  }

  function closeBookmarkPanel() {
    state.bookmarkPanelOpen = false;
    panel.classList.add('hidden');
    bus.dispatch('panelClosed', { panel: 'bookmarks' });
  }

  async function openBookmark(bookmark) {
    closeBookmarkPanel();
    if (bookmark.anchor !== state.anchor) await actions.openPath(bookmark.anchor);
    actions.goToPage(bookmark.page);
  }

  function afterDeletion() {
    loadBookmarkList();
    reloadBookmarkedPages();
  }

  function bookmarkCell(bookmark) {
    const cell = document.createElement('div');
    cell.className = bookmark.exists ? 'bm-cell' : 'bm-cell broken';
    const image = document.createElement('img');
    image.src = THUMB_PREFIX + bookmark.thumbBase64;
    image.alt = '';
    image.draggable = false;
    if (bookmark.exists) {
      image.title = 'クリックでこのページへ';
      image.style.cursor = 'pointer';
      image.addEventListener('click', () => openBookmark(bookmark));
    }
    const info = document.createElement('div');
    info.className = 'bm-info';
    const name = document.createElement('span');
    name.className = 'bm-name';
    name.textContent = `${bookmark.fileName}\u3000${bookmark.page + 1}ページ`;
    info.append(name);
    cell.append(image, info);
    if (!bookmark.exists) {
      const warn = document.createElement('div');
      warn.className = 'bm-warn';
      warn.textContent = '見つかりません';
      cell.append(warn);
    }
    const controls = document.createElement('div');
    controls.className = 'bm-actions';
    const remove = document.createElement('button');
    remove.className = 'bm-delete';
    remove.textContent = '削除';
    remove.addEventListener('click', () =>
      api.removeBookmark(bookmark.id).then(afterDeletion, () => {}),
    );
    controls.append(remove);
    cell.append(controls);
    return cell;
  }

  async function loadBookmarkList() {
    let bookmarks;
    try {
      bookmarks = await api.listBookmarks(listedAnchor());
    } catch (error) {
      console.error('しおり一覧の取得に失敗:', error);
      return;
    }
    cells.replaceChildren(...bookmarks.map(bookmarkCell));
    clearBroken.classList.toggle('hidden', !bookmarks.some((b) => !b.exists));
  }

  // Removes, one after another, every listed bookmark whose book is missing;
  // the first failure ends the run.
  async function clearBrokenBookmarks() {
    try {
      const bookmarks = await api.listBookmarks(listedAnchor());
      for (const bookmark of bookmarks) {
        if (!bookmark.exists) await api.removeBookmark(bookmark.id);
      }
    } catch {
      return;
    }
    afterDeletion();
  }

  // Resolves to false when another book was opened meanwhile: the
  // thumbnail would not be this book's page.
  async function addBookmark(anchor, pageIndex, generation) {
    const thumb = await thumbnails.recordThumbnail(pageIndex);
    if (state.openGeneration !== generation) return false;
    await api.addBookmark(anchor, pageIndex, thumb);
    return true;
  }

  async function toggleBookmark() {
    const { anchor, pageIndex, openGeneration } = state;
    if (anchor === null || state.pageCount === 0) return;
    // The set of this book: a reload meanwhile replaces it and stays as it is.
    const { pages } = bookmarkedPages;
    let failure = 'しおりを挟めませんでした';
    try {
      const id = await api.findBookmark(anchor, pageIndex);
      if (id !== null) {
        failure = 'しおりを外せませんでした';
        await api.removeBookmark(id);
        pages.delete(pageIndex);
      } else if (await addBookmark(anchor, pageIndex, openGeneration)) {
        pages.add(pageIndex);
      } else {
        return;
      }
      if (state.bookmarkPanelOpen) await loadBookmarkList();
      updateBookmarkButton();
    } catch (error) {
      alert(`${failure}: ${toCoreError(error).message}`);
    }
  }

  for (const scopeButton of scopeButtons) {
    scopeButton.addEventListener('click', () => {
      bookmarkScope = scopeButton.dataset.scope;
      for (const other of scopeButtons) other.classList.toggle('active', other === scopeButton);
      loadBookmarkList();
    });
  }
  clearBroken.addEventListener('click', clearBrokenBookmarks);
  byId('bookmarks-close').addEventListener('click', closeBookmarkPanel);
  button.addEventListener('click', toggleBookmark);
  bus.on('bookOpened', reloadBookmarkedPages);
  bus.on('pageShown', updateBookmarkButton);

  return {
    panel: {
      open: openBookmarkPanel,
      close: closeBookmarkPanel,
      isOpen: () => state.bookmarkPanelOpen,
    },
    toggleBookmark,
  };
}
