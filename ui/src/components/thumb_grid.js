// The thumbnail grid overlay: a numbered cell for every page at once, each
// thumbnail loaded only once its cell comes near the visible area, never more
// than four loads at a time, and a click on a cell jumps to its page. A book
// whose pages have no thumbnails (a text book) gets its numbered cells alone.
//
// Hears: bookOpened (closes the grid). Dispatches: panelOpened, panelClosed
// ('grid'). Actions: goToPage. Does the 'grid' panel and stepThumbSize.
import { createLoadSlots } from './load_slots.js';
import './thumb_grid.css';

const LOADS_AT_ONCE = 4;
const NEAR_MARGIN = '300px';

// `thumbnails.thumbnailBlob(index, box)` resolves to a page's thumbnail, drawn
// for a box of the cell's square in device pixels where it can be;
// `thumbnails.hasThumbnails()` tells whether the open book's pages have any.
export function createThumbGrid({ state, bus, actions, thumbnails }) {
  const byId = (id) => document.getElementById(id);
  const grid = byId('grid');
  const area = byId('grid-scroll');
  const slider = byId('thumb-size');
  const slots = createLoadSlots(LOADS_AT_ONCE);
  let gridGeneration = 0;
  let observer = null;
  let gridUrls = [];

  function setThumbSize(px) {
    area.style.setProperty('--thumb', `${px}px`);
  }

  function stepThumbSize(delta) {
    const value = Number(slider.value) + delta;
    slider.value = String(Math.min(Number(slider.max), Math.max(Number(slider.min), value)));
    setThumbSize(Number(slider.value));
  }

  async function loadGridCell(cell, index) {
    const generation = gridGeneration;
    await slots.acquire();
    try {
      if (gridGeneration !== generation) return;
      const side = Math.max(1, Math.round(cell.querySelector('.thumb').clientWidth * devicePixelRatio));
      const blob = await thumbnails.thumbnailBlob(index, { width: side, height: side });
      if (gridGeneration !== generation) return;
      const url = URL.createObjectURL(blob);
      gridUrls.push(url);
      const image = document.createElement('img');
      image.src = url;
      image.alt = '';
      image.draggable = false;
      // Decoded before it joins the page, so that painting a scrolled grid
      // does not wait for it.
      await image.decode();
      if (gridGeneration !== generation) return;
      cell.querySelector('.thumb').append(image);
      cell.classList.remove('loading');
    } catch (error) {
      console.error('サムネ生成失敗:', index, error);
      cell.classList.remove('loading');
    } finally {
      slots.release();
    }
  }

  function gridCell(index, withThumbnail) {
    const cell = document.createElement('div');
    cell.className = withThumbnail ? 'cell loading' : 'cell numbered';
    cell.classList.toggle('current', index === state.pageIndex);
    cell.dataset.idx = String(index);
    // The thumbnail's square is there before the thumbnail, so that a cell
    // keeps its size as it loads and the grid does not move.
    const thumb = document.createElement('div');
    thumb.className = 'thumb';
    const number = document.createElement('div');
    number.className = 'no';
    number.textContent = String(index + 1);
    // Without a thumbnail to come, the number stands in the square.
    if (withThumbnail) {
      cell.append(thumb, number);
    } else {
      thumb.append(number);
      cell.append(thumb);
    }
    return cell;
  }

  function observeCells(cells) {
    observer = new IntersectionObserver(
      (entries, self) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          self.unobserve(entry.target);
          loadGridCell(entry.target, Number(entry.target.dataset.idx));
        }
      },
      { root: area, rootMargin: NEAR_MARGIN },
    );
    for (const cell of cells) observer.observe(cell);
  }

  function buildGrid() {
    // The menu may open the grid while it is open: its cells go, and their observer.
    observer?.disconnect();
    observer = null;
    area.replaceChildren();
    setThumbSize(Number(slider.value));
    const withThumbnails = thumbnails.hasThumbnails();
    const cells = Array.from({ length: state.pageCount }, (_, index) =>
      gridCell(index, withThumbnails),
    );
    area.append(...cells);
    if (withThumbnails) observeCells(cells);
    const current = cells[state.pageIndex];
    requestAnimationFrame(() => current?.scrollIntoView({ block: 'center' }));
  }

  function openGrid() {
    if (state.pageCount === 0) return;
    state.gridOpen = true;
    gridGeneration += 1;
    buildGrid();
    grid.classList.remove('hidden');
    bus.dispatch('panelOpened', { panel: 'grid' });
  }

  function closeGrid() {
    state.gridOpen = false;
    gridGeneration += 1;
    grid.classList.add('hidden');
    observer?.disconnect();
    observer = null;
    for (const url of gridUrls) URL.revokeObjectURL(url);
    gridUrls = [];
    area.replaceChildren();
    bus.dispatch('panelClosed', { panel: 'grid' });
  }

  function toggleGrid() {
    if (state.gridOpen) closeGrid();
    else openGrid();
  }

  area.addEventListener('click', (event) => {
    const cell = event.target.closest('.cell');
    if (!cell || !area.contains(cell)) return;
    const index = Number(cell.dataset.idx);
    if (!Number.isFinite(index)) return;
    actions.goToPage(index);
    closeGrid();
  });
  slider.addEventListener('input', () => setThumbSize(Number(slider.value)));
  byId('grid-close').addEventListener('click', closeGrid);
  byId('grid-btn').addEventListener('click', toggleGrid);
  bus.on('bookOpened', () => {
    if (state.gridOpen) closeGrid();
  });

  return {
    panel: { open: openGrid, close: closeGrid, isOpen: () => state.gridOpen },
    stepThumbSize,
  };
}
