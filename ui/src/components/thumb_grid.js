// The thumbnail grid overlay: a numbered cell for every page, of which only
// the rows near the visible part exist (the others are space the grid keeps
// for them), each thumbnail loaded once its cell comes near the visible area,
// the cells in view first, never more than four loads at a time, and a click
// on a cell jumps to its page. A book whose pages have no thumbnails (a text
// book) gets its numbered cells alone. The open book's thumbnails are kept
// while it stays open, so a grid opened again shows them without asking the
// core.
//
// Hears: bookOpened (closes the grid, forgets the thumbnails). Dispatches:
// panelOpened, panelClosed ('grid'). Actions: goToPage. Does the 'grid' panel
// and stepThumbSize.
import { centredScrollTop, gridWindow, nearOrder } from '../geometry/grid_window.js';
import { createLoadSlots } from './load_slots.js';
import './thumb_grid.css';

const LOADS_AT_ONCE = 4;
const NEAR_MARGIN_PX = 300;
// Rows are created this far beyond the view, past the margin at which their
// thumbnails load, so that a cell exists before it is asked to load.
const CREATED_MARGIN_PX = 1200;

// `thumbnails.thumbnailDataUrl(index, box)` resolves to a page's thumbnail as
// a data: URL, drawn for a box of the cell's square in device pixels where it
// can be;
// `thumbnails.hasThumbnails()` tells whether the open book's pages have any.
export function createThumbGrid({ state, bus, actions, thumbnails }) {
  const byId = (id) => document.getElementById(id);
  const grid = byId('grid');
  const area = byId('grid-scroll');
  const slider = byId('thumb-size');
  const slots = createLoadSlots(LOADS_AT_ONCE, (index) => loadGridCell(index));
  let gridGeneration = 0;
  let withThumbnails = true;
  // The cells that exist, by page index, and the grid's measured rows.
  let cells = new Map();
  let shape = null;
  // The open book's thumbnails as data: URLs (kept until another book opens),
  // the pages whose load this opening has started, each once, and those of
  // them that got no thumbnail.
  let thumbUrls = new Map();
  // This book's thumbnail requests on their way, by page.
  let thumbRequests = new Map();
  let asked = new Set();
  let failed = new Set();

  function setThumbSize(px) {
    area.style.setProperty('--thumb', `${px}px`);
  }

  function resize(px) {
    setThumbSize(px);
    if (state.gridOpen) {
      measure();
      placeCells();
    }
  }

  function stepThumbSize(delta) {
    const value = Number(slider.value) + delta;
    slider.value = String(Math.min(Number(slider.max), Math.max(Number(slider.min), value)));
    resize(Number(slider.value));
  }

  // Decoded before it joins its cell, so that painting the grid never waits
  // for it; the load slot is free by then. A cell given its thumbnail twice
  // (made after it came, and by the load that waited for it) shows one.
  function showThumbnail(cell, index, url, generation) {
    const image = document.createElement('img');
    image.src = url;
    image.alt = '';
    image.draggable = false;
    image
      .decode()
      .then(() => {
        if (gridGeneration !== generation) return;
        cell.querySelector('.thumb').replaceChildren(image);
        cell.classList.remove('loading');
      })
      .catch((error) => {
        console.error('サムネ生成失敗:', index, error);
        cell.classList.remove('loading');
      });
  }

  // Started only for a cell near the view, under its slot.
  async function loadGridCell(index) {
    const generation = gridGeneration;
    // This book's store: a thumbnail that comes after the grid closed is
    // kept for its next opening, and never reaches another book's store.
    const store = thumbUrls;
    const requests = thumbRequests;
    asked.add(index);
    // A request of the grid's last opening may have brought it while this
    // load waited for its slot.
    const stored = store.get(index);
    if (stored !== undefined) {
      const cell = cells.get(index);
      if (cell) showThumbnail(cell, index, stored, generation);
      return;
    }
    try {
      // A grid opened again while a request is on its way waits for that one.
      let request = requests.get(index);
      if (!request) {
        const side = Math.max(1, Math.round(shape.side * devicePixelRatio));
        request = thumbnails.thumbnailDataUrl(index, { width: side, height: side });
        requests.set(index, request);
        request.then(
          () => requests.delete(index),
          () => requests.delete(index),
        );
      }
      const url = await request;
      store.set(index, url);
      if (gridGeneration !== generation) return;
      const cell = cells.get(index);
      if (cell) showThumbnail(cell, index, url, generation);
    } catch (error) {
      console.error('サムネ生成失敗:', index, error);
      if (gridGeneration !== generation) return;
      failed.add(index);
      cells.get(index)?.classList.remove('loading');
    }
  }

  function gridCell(index) {
    const cell = document.createElement('div');
    cell.className = withThumbnails ? 'cell loading' : 'cell numbered';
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
    if (withThumbnails) {
      cell.append(thumb, number);
    } else {
      thumb.append(number);
      cell.append(thumb);
    }
    return cell;
  }

  function createCell(index) {
    const cell = gridCell(index);
    const url = withThumbnails ? thumbUrls.get(index) : undefined;
    if (url !== undefined) showThumbnail(cell, index, url, gridGeneration);
    // Made again after scrolling away, a cell that got no thumbnail keeps its
    // number only.
    if (failed.has(index)) cell.classList.remove('loading');
    return cell;
  }

  // The thumbnails near the view that are neither there nor coming, from the
  // grid's own geometry, so that they are asked for in the same task as the
  // scroll or the opening that brought them near, without waiting for a
  // layout to report them. Cells that went far from the view before their
  // turn are asked for when they come back.
  function wantNearThumbnails(view) {
    if (!withThumbnails) return;
    const near = nearOrder({ ...shape, ...view, count: state.pageCount, margin: NEAR_MARGIN_PX });
    slots.want(near.filter((index) => !asked.has(index) && !thumbUrls.has(index)));
  }

  // Columns, padding and row pitch as the style sheet lays them out, read
  // from one cell of the kind the grid shows.
  function measure() {
    const probe = gridCell(0);
    area.replaceChildren(probe);
    const style = getComputedStyle(area);
    const cellHeight = probe.offsetHeight;
    const gap = parseFloat(style.rowGap || '0');
    shape = {
      columns: Math.max(1, style.gridTemplateColumns.split(' ').length),
      pitch: cellHeight + gap,
      gap,
      padding: parseFloat(style.paddingTop || '0'),
      cellHeight,
      side: probe.querySelector('.thumb').clientWidth,
    };
    cells = new Map();
  }

  // The place of rows without cells: one row across the grid, which brings
  // its own gap.
  function rowSpace(height) {
    const space = document.createElement('div');
    space.className = 'rows-space';
    space.style.height = `${height}px`;
    return space;
  }

  // Creates the cells near the view, drops those gone far from it and asks
  // for the thumbnails that came near. The view is read once, before the
  // cells change, so that no layout is forced after them.
  function placeCells() {
    const view = { scrollTop: area.scrollTop, viewHeight: area.clientHeight };
    createNearCells(view);
    wantNearThumbnails(view);
  }

  function createNearCells(view) {
    const { columns, pitch, padding, gap } = shape;
    const range = gridWindow({
      ...view,
      count: state.pageCount,
      columns,
      pitch,
      padding,
      margin: CREATED_MARGIN_PX,
    });
    const first = cells.size ? cells.keys().next().value : -1;
    if (first === range.first && cells.size === range.end - range.first) return;
    const next = new Map();
    for (let index = range.first; index < range.end; index += 1) {
      next.set(index, cells.get(index) ?? createCell(index));
    }
    cells = next;
    area.replaceChildren(
      ...(range.before > 0 ? [rowSpace(range.before - gap)] : []),
      ...next.values(),
      ...(range.after > 0 ? [rowSpace(range.after - gap)] : []),
    );
  }

  function buildGrid() {
    // The menu may open the grid while it is open: its cells go.
    cells = new Map();
    asked = new Set();
    failed = new Set();
    withThumbnails = thumbnails.hasThumbnails();
    setThumbSize(Number(slider.value));
    measure();
    area.scrollTop = centredScrollTop({
      ...shape,
      index: state.pageIndex,
      viewHeight: area.clientHeight,
    });
    createNearCells({ scrollTop: area.scrollTop, viewHeight: area.clientHeight });
    // The scroll position may have been clamped before the space below came.
    area.scrollTop = centredScrollTop({ ...shape, index: state.pageIndex, viewHeight: area.clientHeight });
    placeCells();
  }

  function openGrid() {
    if (state.pageCount === 0) return;
    state.gridOpen = true;
    gridGeneration += 1;
    grid.classList.remove('hidden');
    buildGrid();
    bus.dispatch('panelOpened', { panel: 'grid' });
  }

  function closeGrid() {
    state.gridOpen = false;
    gridGeneration += 1;
    grid.classList.add('hidden');
    slots.want([]);
    cells = new Map();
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
  area.addEventListener(
    'scroll',
    () => {
      if (state.gridOpen) placeCells();
    },
    { passive: true },
  );
  window.addEventListener('resize', () => {
    if (state.gridOpen) resize(Number(slider.value));
  });
  slider.addEventListener('input', () => resize(Number(slider.value)));
  byId('grid-close').addEventListener('click', closeGrid);
  byId('grid-btn').addEventListener('click', toggleGrid);
  bus.on('bookOpened', () => {
    if (state.gridOpen) closeGrid();
    thumbUrls = new Map();
    thumbRequests = new Map();
  });

  return {
    panel: { open: openGrid, close: closeGrid, isOpen: () => state.gridOpen },
    stepThumbSize,
  };
}
