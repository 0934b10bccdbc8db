// The page display: a single page or a two-page spread, fitted, rotated,
// zoomed and panned, the pan drag, and the hint shown before any book. Every
// show notes the page and the book it started for: a result of another book
// is dropped, and a page passed meanwhile is still displayed when no later
// show has displayed its own, so that a reader holding a key sees the newest
// page that is ready. A single page turns by swapping in an image element
// that is loaded already (the one decoded ahead when there is one), never by
// loading another source into the element on screen; pages not decoded ahead
// are fetched and loaded one at a time, the newest asked for next, so that
// the page a held key stops on waits behind one load at most. A single PDF
// page that is not ready goes up as the canvas it is drawn on, which its
// image replaces once decoded. A PDF page is laid out from its own
// dimensions, never from its drawing's size, and once the fit, rotation,
// zoom, window size or pixel ratio has changed, the pages on screen whose
// drawings no longer serve are drawn again, before their neighbours.
//
// Hears: bookOpened, pageChanged (image and PDF books: shows the page; a text
// book hides it), pageDrawn, noBookAtStart (shows the hint), the window's
// resize, changes of the device pixel ratio and the mouse for the pan drag.
// Dispatches: pageShown, viewChanged, displayModeChanged, panDragStarted,
// panDragEnded. Actions: openFileDialog (the hint's button). Does the actions
// toggleSpread, toggleBind, setFitMode, rotate, zoomAt, zoomBy, resetZoom and
// panTo.
import {
  canPan,
  clampPan,
  clampZoom,
  dragMovedBeyondSlop,
  fitSingle,
  fitSpread,
  pairable,
  panAfterZoom,
  panLimits,
} from '../geometry/fit.js';
import { markStep } from '../services/page_timing.js';
import { createNewestOnly } from './newest_only.js';
import { isUiTarget } from './ui_regions.js';

// Writes a style property only when its value changes, to spare the layout.
function setStyle(element, property, value) {
  if (element.style[property] !== value) element.style[property] = value;
}

// Shows that begin within this long of the one before come from a held key
// or a burst of presses; the burst has ended when none follows within it.
const BURST_GAP_MS = 100;

// Resolves once the image's bytes are loaded (or failed to load).
function loadedImage(image) {
  return new Promise((resolve) => {
    if (image.complete) {
      resolve();
      return;
    }
    image.addEventListener('load', resolve, { once: true });
    image.addEventListener('error', resolve, { once: true });
  });
}

function decodedImage(image) {
  return image.decode().catch(() => loadedImage(image));
}

export function createPageView({ state, elements, cache, storage, bus, actions }) {
  const { viewer, spread, pageLeft, pageRight, hint } = elements;
  // The element on screen; it carries the id "page".
  let page = elements.page;
  // Shows are numbered as they begin; the number of the last one displayed.
  let showsBegun = 0;
  let displayedShow = 0;
  // The pages on screen: their indices in screen order, their book and
  // whether they stand in the spread.
  let shown = { indices: [], generation: 0, inSpread: false };
  let lastShowBegan = -Infinity;
  let natural = { w: 0, h: 0 };
  let spreadDims = null;
  let displayWidth = 0;
  let displayHeight = 0;
  let panDrag = null;
  let dragFrame = false;
  // Pages that are not decoded ahead are fetched and loaded one at a time.
  const loadSlot = createNewestOnly(showPage);
  // So are the pages on screen drawn again for a changed view.
  const redraws = createNewestOnly(redrawShown);
  // The show whose page is being fetched.
  let awaited = null;
  // Settles once another book is opened, so that a page of a book no longer
  // open, still on its way, never holds the load slot from the next book's.
  let leaveBook = () => {};
  let bookLeft = new Promise((resolve) => {
    leaveBook = resolve;
  });
  const LEFT = Symbol('book left');
  const unlessBookLeft = (work) => Promise.race([work, bookLeft.then(() => LEFT)]);

  const viewerBox = () => ({ width: viewer.clientWidth, height: viewer.clientHeight });
  const display = () => ({ width: displayWidth, height: displayHeight });
  const settings = () => ({ rotation: state.rotation, fitMode: state.fitMode, zoom: state.zoom });
  const isCurrent = (index, generation) =>
    state.pageIndex === index && state.openGeneration === generation;

  function writeTransform() {
    const translate = `translate(${state.panX}px, ${state.panY}px)`;
    if (spread.classList.contains('hidden')) {
      const turn = state.rotation ? ` rotate(${state.rotation}deg)` : '';
      setStyle(page, 'transform', translate + turn);
    } else {
      setStyle(spread, 'transform', translate);
    }
  }

  function updateCursor() {
    if (!panDrag) setStyle(viewer, 'cursor', canPan(display(), viewerBox()) ? 'grab' : '');
  }

  function viewChanged() {
    bus.dispatch('viewChanged', {
      display: display(),
      viewer: viewerBox(),
      canPan: canPan(display(), viewerBox()),
      zoom: state.zoom,
      pan: { x: state.panX, y: state.panY },
    });
  }

  function applyPan() {
    Object.assign(state, clampPan(state, panLimits(display(), viewerBox())));
    writeTransform();
    updateCursor();
    viewChanged();
  }

  function layoutSingle() {
    if (!natural.w || !natural.h) return;
    const fit = fitSingle(natural.w, natural.h, viewerBox(), settings());
    setStyle(page, 'width', `${fit.width}px`);
    setStyle(page, 'height', `${fit.height}px`);
    displayWidth = fit.displayWidth;
    displayHeight = fit.displayHeight;
    applyPan();
  }

  function placeSpreadPage(image, fit) {
    const box = image.parentElement;
    setStyle(box, 'width', `${fit.boxWidth}px`);
    setStyle(box, 'height', `${fit.boxHeight}px`);
    setStyle(image, 'width', `${fit.width}px`);
    setStyle(image, 'height', `${fit.height}px`);
    setStyle(image, 'transform', state.rotation ? `rotate(${state.rotation}deg)` : '');
  }

  function layoutSpread() {
    if (!spreadDims) return;
    const fit = fitSpread(spreadDims[0], spreadDims[1], viewerBox(), settings());
    placeSpreadPage(pageLeft, fit.left);
    placeSpreadPage(pageRight, fit.right);
    displayWidth = fit.displayWidth;
    displayHeight = fit.displayHeight;
    applyPan();
  }

  function layoutOnce() {
    if (spread.classList.contains('hidden')) layoutSingle();
    else layoutSpread();
  }

  // Once now and once more after the browser has applied the new sizes,
  // when the pages on screen are also drawn again where the view has
  // outgrown their drawings.
  function layoutView() {
    layoutOnce();
    requestAnimationFrame(() => {
      layoutOnce();
      redraws.request(shown);
    });
  }

  function afterShown() {
    layoutView();
    bus.dispatch('pageShown', {
      kind: state.bookKind,
      index: state.pageIndex,
      count: state.pageCount,
      pagesShown: state.pagesShown,
    });
    cache.prefetchAround();
  }

  // The page's image: the element decoded ahead, or a new one. A page shown
  // on its own is decoded as it is first painted: the browser then decodes it
  // straight to the size it is shown at, several times faster for a large
  // page than a decode of its full size, and in that frame, so nothing half
  // drawn reaches the screen. In a burst of turns each page is decoded before
  // it goes up instead, away from the frames, which keep coming while the
  // counter moves on; the page a burst ends on is also painted at once.
  async function pageImage(index, url, inBurst) {
    const ahead = cache.decodedImage(index);
    if (ahead && ahead.src === url) return ahead;
    const image = new Image();
    image.decoding = 'sync';
    image.src = url;
    await (inBurst ? decodedImage(image) : loadedImage(image));
    return image;
  }

  function displayImage(image) {
    if (image === page) return;
    image.id = 'page';
    image.alt = '';
    image.draggable = false;
    image.style.cssText = page.style.cssText;
    page.replaceWith(image);
    page.removeAttribute('id');
    page.classList.remove('loaded');
    page = image;
  }

  function putUp({ index, generation, show }, element, width, height) {
    displayedShow = show;
    shown = { indices: [index], generation, inSpread: false };
    displayImage(element);
    markStep('page-shown');
    page.classList.add('loaded');
    natural = cache.shownDims(index) ?? { w: width, h: height };
    if (isCurrent(index, generation)) {
      state.pagesShown = 1;
      afterShown();
    } else {
      layoutView();
    }
  }

  // A PDF page that a show waits for goes up as soon as it is drawn, ahead
  // of the JPEG made of it, whose image takes the drawing's place once
  // decoded.
  function onPageDrawn({ index, generation, canvas }) {
    const job = awaited;
    if (!job || job.index !== index || job.generation !== generation) return;
    if (job.show <= displayedShow || !isCurrent(index, generation)) return;
    putUp(job, canvas, canvas.width, canvas.height);
  }

  // Fetches and loads one show's page and puts it up, unless a later show
  // has already put up its own.
  async function showPage(job) {
    const { index, generation, show, inBurst } = job;
    const superseded = () => state.openGeneration !== generation || show <= displayedShow;
    if (superseded()) return;
    awaited = job;
    try {
      const url = await unlessBookLeft(cache.getPageUrl(index));
      if (url === LEFT) return;
      const drawing =
        state.openGeneration === generation && displayedShow === show && page.tagName === 'CANVAS'
          ? page
          : null;
      if (!drawing && superseded()) return;
      const image = await unlessBookLeft(pageImage(index, url, inBurst || drawing !== null));
      if (image === LEFT) return;
      if (drawing) {
        if (page === drawing && image.naturalWidth) {
          displayImage(image);
          page.classList.add('loaded');
          // The view may have changed while the page was being drawn.
          redraws.request(shown);
        }
        return;
      }
      if (superseded()) return;
      if (!image.naturalWidth || !image.naturalHeight) {
        if (isCurrent(index, generation)) console.error('画像寸法を取得できませんでした:', index);
        return;
      }
      putUp(job, image, image.naturalWidth, image.naturalHeight);
    } catch (error) {
      console.error('ページ取得失敗:', error);
    } finally {
      if (awaited === job) awaited = null;
    }
  }

  // Draws again each page of `view` still on screen whose drawing no longer
  // serves the view (a page shown from its own image always serves), and
  // puts the new drawing up once it is decoded; then the prefetch draws the
  // neighbours for the view too. A page on screen as its canvas waits for
  // its show to put its image up.
  async function redrawShown(view) {
    // A show that has begun hides the spread or the single page at once.
    const stillShown = () =>
      shown === view &&
      state.openGeneration === view.generation &&
      spread.classList.contains('hidden') !== view.inSpread;
    let redrawn = false;
    for (const [k, index] of view.indices.entries()) {
      if (!stillShown() || !cache.shownDims(index)) return;
      const element = view.inSpread ? [pageLeft, pageRight][k] : page;
      if (element.tagName !== 'IMG' || cache.servingUrl(index) === element.src) continue;
      cache.cancelPrefetch();
      redrawn = true;
      const url = await cache.getPageUrl(index);
      if (!stillShown()) return;
      const image = new Image();
      image.src = url;
      await decodedImage(image);
      if (!stillShown() || !image.naturalWidth) return;
      if (element === page) {
        displayImage(image);
        page.classList.add('loaded');
      } else {
        element.src = url;
      }
    }
    if (redrawn) cache.prefetchAround();
  }

  // A page decoded ahead goes up at once; any other waits for the load slot,
  // where a key held down leaves only the newest page waiting. Once a burst
  // has ended, its last page, if it is not up yet, is painted beside the
  // slot rather than after the decode it waits for.
  function showSinglePage() {
    showsBegun += 1;
    const now = performance.now();
    const job = {
      index: state.pageIndex,
      generation: state.openGeneration,
      show: showsBegun,
      inBurst: now - lastShowBegan < BURST_GAP_MS,
    };
    lastShowBegan = now;
    spread.classList.add('hidden');
    state.panX = 0;
    state.panY = 0;
    if (cache.decodedImage(job.index)) {
      showPage(job);
      return;
    }
    loadSlot.request(job);
    if (!job.inBurst) return;
    setTimeout(() => {
      if (job.show === showsBegun && job.show > displayedShow) showPage({ ...job, inBurst: false });
    }, BURST_GAP_MS);
  }

  async function pairDims(index) {
    const both = () => Promise.all([cache.getPageDims(index), cache.getPageDims(index + 1)]);
    try {
      return await both();
    } catch {
      return both();
    }
  }

  async function showSpread() {
    const index = state.pageIndex;
    const generation = state.openGeneration;
    if (index === 0 || index + 1 >= state.pageCount) return showSinglePage();
    showsBegun += 1;
    const show = showsBegun;
    let dims;
    try {
      dims = await pairDims(index);
    } catch (error) {
      console.error('ページ寸法取得失敗:', error);
      return showSinglePage();
    }
    if (!isCurrent(index, generation)) return undefined;
    if (!dims.every(pairable)) return showSinglePage();
    state.panX = 0;
    state.panY = 0;
    const rtl = state.bindMode === 'rtl';
    const order = rtl ? [index + 1, index] : [index, index + 1];
    const screenDims = rtl ? [dims[1], dims[0]] : dims;
    try {
      const [leftUrl, rightUrl] = await Promise.all(order.map((i) => cache.getPageUrl(i)));
      if (!isCurrent(index, generation) || show < displayedShow) return undefined;
      displayedShow = show;
      shown = { indices: order, generation, inSpread: true };
      spreadDims = screenDims;
      pageLeft.src = leftUrl;
      pageRight.src = rightUrl;
      page.classList.remove('loaded');
      spread.classList.remove('hidden');
      state.pagesShown = 2;
      afterShown();
    } catch (error) {
      console.error('見開きページ取得失敗:', error);
    }
    return undefined;
  }

  // The text reader shows the pages of a text book.
  function showCurrentView() {
    if (state.bookKind === 'text' || state.pageCount === 0) return;
    // The neighbours of the page left wait until this one is shown.
    cache.cancelPrefetch();
    if (state.spreadMode) showSpread();
    else showSinglePage();
  }

  function zoomAt(x, y, factor) {
    if (state.pageCount === 0) return;
    const newZoom = clampZoom(state.zoom * factor);
    if (newZoom === state.zoom) return;
    const box = viewer.getBoundingClientRect();
    Object.assign(
      state,
      panAfterZoom({
        px: x - box.left,
        py: y - box.top,
        cx: box.width / 2,
        cy: box.height / 2,
        panX: state.panX,
        panY: state.panY,
        oldZoom: state.zoom,
        newZoom,
      }),
    );
    state.zoom = newZoom;
    layoutView();
  }

  // About the viewer's centre.
  function zoomBy(factor) {
    const box = viewer.getBoundingClientRect();
    zoomAt(box.left + box.width / 2, box.top + box.height / 2, factor);
  }

  function panTo({ panX, panY }) {
    state.panX = panX;
    state.panY = panY;
    applyPan();
  }

  function resetPan() {
    state.panX = 0;
    state.panY = 0;
  }

  function resetZoom() {
    state.zoom = 1;
    resetPan();
    layoutView();
  }

  function displayModeChanged() {
    const { fitMode, spreadMode, bindMode, rotation } = state;
    bus.dispatch('displayModeChanged', { fitMode, spreadMode, bindMode, rotation });
  }

  function setFitMode(mode) {
    state.fitMode = mode;
    storage.setItem('fitMode', mode);
    displayModeChanged();
    resetPan();
    state.zoom = 1;
    layoutView();
  }

  function rotate() {
    state.rotation = (state.rotation + 90) % 360;
    storage.setItem('rotation', String(state.rotation));
    displayModeChanged();
    resetPan();
    layoutView();
  }

  function toggleSpread() {
    state.spreadMode = !state.spreadMode;
    storage.setItem('spreadMode', String(state.spreadMode));
    displayModeChanged();
    resetPan();
    state.zoom = 1;
    showCurrentView();
  }

  function toggleBind() {
    state.bindMode = state.bindMode === 'rtl' ? 'ltr' : 'rtl';
    storage.setItem('bindMode', state.bindMode);
    displayModeChanged();
    if (state.spreadMode) showCurrentView();
  }

  function startPanDrag(event) {
    if (!canPan(display(), viewerBox())) return;
    event.preventDefault();
    panDrag = { x: event.clientX, y: event.clientY, panX: state.panX, panY: state.panY };
    setStyle(viewer, 'cursor', 'grabbing');
    bus.dispatch('panDragStarted');
  }

  function movePanDrag(event) {
    const next = {
      panX: panDrag.panX + event.clientX - panDrag.x,
      panY: panDrag.panY + event.clientY - panDrag.y,
    };
    Object.assign(state, clampPan(next, panLimits(display(), viewerBox())));
    if (dragFrame) return;
    dragFrame = true;
    requestAnimationFrame(() => {
      dragFrame = false;
      writeTransform();
      viewChanged();
    });
  }

  // A drag that moved beyond the slop makes a click that is not a page turn.
  function endPanDrag(event) {
    const start = panDrag;
    panDrag = null;
    updateCursor();
    const swallowClick = dragMovedBeyondSlop(start, { x: event.clientX, y: event.clientY });
    bus.dispatch('panDragEnded', { swallowClick });
  }

  function cancelPanDrag() {
    if (!panDrag) return;
    panDrag = null;
    updateCursor();
    bus.dispatch('panDragEnded', { swallowClick: false });
  }

  // A text book shows no page: the extents of the last one laid out would
  // let its presses start pan drags over the text, which then selects
  // nothing. The zoom stays for the next image book.
  function forgetLayout() {
    natural = { w: 0, h: 0 };
    spreadDims = null;
    displayWidth = 0;
    displayHeight = 0;
    resetPan();
    updateCursor();
  }

  function onBookOpened({ kind }) {
    leaveBook();
    bookLeft = new Promise((resolve) => {
      leaveBook = resolve;
    });
    hint.classList.add('hidden');
    if (kind !== 'text') {
      showCurrentView();
      return;
    }
    page.classList.remove('loaded');
    spread.classList.add('hidden');
    forgetLayout();
  }

  bus.on('bookOpened', onBookOpened);
  // The hint is for a start without a book; once one is open it never returns.
  bus.on('noBookAtStart', () => {
    if (state.anchor === null) hint.classList.remove('hidden');
  });
  bus.on('pageChanged', () => showCurrentView());
  bus.on('pageDrawn', onPageDrawn);
  elements.openBtn.addEventListener('click', () => actions.openFileDialog());
  const relayout = () => {
    if (state.bookKind !== 'text') layoutView();
  };
  window.addEventListener('resize', relayout);
  // The pixel ratio changes without a resize when the window moves to a
  // screen of another density; each ratio is watched until it changes.
  const watchPixelRatio = () =>
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
      'change',
      () => {
        relayout();
        watchPixelRatio();
      },
      { once: true },
    );
  watchPixelRatio();
  window.addEventListener('mousedown', (event) => {
    if (event.button === 0 && !state.gridOpen && !isUiTarget(event)) startPanDrag(event);
  });
  window.addEventListener('mousemove', (event) => {
    if (panDrag) movePanDrag(event);
  });
  window.addEventListener('mouseup', (event) => {
    if (event.button === 0 && panDrag) endPanDrag(event);
  });
  window.addEventListener('blur', cancelPanDrag);

  return {
    toggleSpread,
    toggleBind,
    setFitMode,
    rotate,
    zoomAt,
    zoomBy,
    resetZoom,
    panTo,
  };
}
