// The shelf strip of favourite books above the bottom bar, and its button that
// puts the open book on the shelf or takes it off.
//
// Hears: bookOpened (the button, while the strip is open). Dispatches:
// panelOpened, panelClosed ('shelf'). Actions: openPath. A failed add or
// removal is told to the user.
import * as api from '../bridge/api.js';
import { toCoreError } from '../bridge/errors.js';
import './shelf_strip.css';

const COVER_PREFIX = 'data:image/jpeg;base64,';
const ADD_TEXT = 'この本を追加';
const REMOVE_TEXT = 'この本を本棚から外す';

// `thumbnails.recordThumbnail(index)` resolves to the cover the core keeps,
// or null when it takes the page's thumbnail itself.
export function createShelfStrip({ state, bus, actions, thumbnails }) {
  const byId = (id) => document.getElementById(id);
  const strip = byId('shelf');
  const row = byId('shelf-scroll');
  const addButton = byId('shelf-add-btn');

  async function refreshShelfButton() {
    const { anchor, openGeneration } = state;
    if (anchor === null) {
      addButton.disabled = true;
      addButton.textContent = ADD_TEXT;
      addButton.classList.remove('remove');
      return;
    }
    addButton.disabled = false;
    const inShelf = await api.isInShelf(anchor).catch(() => false);
    if (state.openGeneration !== openGeneration) return;
    addButton.textContent = inShelf ? REMOVE_TEXT : ADD_TEXT;
    addButton.classList.toggle('remove', inShelf);
  }

  async function toggleShelf(open) {
    state.shelfOpen = open ?? !state.shelfOpen;
    strip.classList.toggle('hidden', !state.shelfOpen);
    bus.dispatch(state.shelfOpen ? 'panelOpened' : 'panelClosed', { panel: 'shelf' });
    if (!state.shelfOpen) return;
    await loadShelf();
    refreshShelfButton();
  }

  function shelfItem(book) {
    const item = document.createElement('div');
    item.className = book.exists ? 'shelf-item' : 'shelf-item broken';
    item.title = book.exists ? book.anchor : `${book.anchor}（見つかりません）`;
    const cover = document.createElement('img');
    cover.src = COVER_PREFIX + book.thumbBase64;
    cover.alt = '';
    cover.draggable = false;
    const name = document.createElement('div');
    name.className = 'shelf-name';
    name.textContent = book.fileName;
    const remove = document.createElement('button');
    remove.className = 'shelf-remove';
    remove.textContent = '✕';
    remove.title = '本棚から外す';
    remove.addEventListener('click', async (event) => {
      event.stopPropagation();
      await api.removeFromShelf(book.anchor).catch(() => {});
      await loadShelf();
      refreshShelfButton();
    });
    item.append(cover, name, remove);
    if (book.exists) {
      item.addEventListener('click', () => {
        toggleShelf(false);
        actions.openPath(book.anchor);
      });
    }
    return item;
  }

  async function loadShelf() {
    let books;
    try {
      books = await api.listShelf();
    } catch (error) {
      console.error('本棚の読み込みに失敗:', error);
      return;
    }
    if (books.length === 0) {
      const empty = document.createElement('p');
      empty.className = 'shelf-empty';
      empty.textContent =
        '本棚は空です。読みたい本を開いて「この本を追加」を押すと、ここに並びます。';
      row.replaceChildren(empty);
      return;
    }
    row.replaceChildren(...books.map(shelfItem));
  }

  // Resolves to false when another book was opened meanwhile: its cover
  // would not be this book's.
  async function addOpenBook(anchor, pageIndex, generation) {
    const thumb = await thumbnails.recordThumbnail(pageIndex);
    if (state.openGeneration !== generation) return false;
    await api.addToShelf(anchor, pageIndex, thumb);
    return true;
  }

  async function addOrRemoveOpenBook() {
    const { anchor, pageIndex, openGeneration } = state;
    if (anchor === null || state.pageCount === 0) return;
    let failure = '本棚に追加できませんでした';
    try {
      if (await api.isInShelf(anchor)) {
        failure = '本棚から外せませんでした';
        await api.removeFromShelf(anchor);
      } else if (!(await addOpenBook(anchor, pageIndex, openGeneration))) {
        return;
      }
      await loadShelf();
      refreshShelfButton();
    } catch (error) {
      alert(`${failure}: ${toCoreError(error).message}`);
    }
  }

  byId('shelf-btn').addEventListener('click', () => toggleShelf());
  byId('shelf-close').addEventListener('click', () => toggleShelf(false));
  addButton.addEventListener('click', addOrRemoveOpenBook);
  bus.on('bookOpened', () => {
    if (state.shelfOpen) refreshShelfButton();
  });
}
