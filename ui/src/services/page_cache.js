// Page images as object URLs under a byte budget (least recently used leaves
// first), one request per page however many callers ask, page dimensions, a
// few pages decoded ahead, and the neighbour prefetch, which asks for one page
// at a time so that a page the reader asks for meanwhile waits behind at most
// one of them, and stops when the reader moves on. Everything is keyed by
// the open book: a result that arrives after another book was opened is
// dropped, never cached.
//
// A page drawn for the view (a PDF page) is drawn at the part of its
// dimensions that the view needs in device pixels; a drawing that no longer
// serves the view (the fit, rotation, zoom, spread mode, viewer size or
// pixel ratio changed) is drawn again when the page is next asked for, and
// the new drawing replaces the old one in the cache and in its byte count.
//
// Collaborators come in so the logic runs without a DOM:
//   state            the shared state
//   source           {pageBlob(index, drawn, fractionOf), pageDims(index),
//                    drawsToSize()} of the open book. A PDF page's pageBlob
//                    calls fractionOf(dims) with the page's dimensions for
//                    the part of them to draw it at, and drawn(canvas) once
//                    the page is drawn, before its JPEG is made
//   view()           {width, height, pixelRatio}: the viewer's size in CSS
//                    pixels and the device pixel ratio
//   urls             {createObjectURL(blob), revokeObjectURL(url)}
//   decode(url, dims) resolves to a decoded image element, ready to be shown
//                    at the size that dims (null: its own size) gives
//   bus              the event bus, told of every change of the bytes held
//   timers           {setTimeout, clearTimeout}
//
// Hears: panelOpened, panelClosed ('grid': the grid covers the page, so its
// thumbnails go first and the neighbour prefetch waits until it closes).
// Dispatches: cacheUsageChanged, pageDrawn (a PDF page asked for is drawn:
// {index, generation, canvas}). Does the action setCacheBudget.

import { drawingServes, pairable, shownFraction } from '../geometry/fit.js';
import { spreadPartner } from '../state/page_steps.js';

export const PREFETCH_DELAY_MS = 180;
export const DECODED_PAGES = 3;
// Neighbours fetched after a page is shown, in this order.
const PREFETCH_OFFSETS = [1, 2, 3, -1];

export function createPageCache({ state, source, view, urls, decode, bus, timers }) {
  // index → its drawing {url, size, serial, fraction, revoked}; Map order is
  // recency order, oldest first. `serial` numbers the requests in the order
  // they were made; `fraction` is the part of the page's dimensions it was
  // drawn at, null for a page's own image.
  const pageImageCache = new Map();
  // index → the last drawing asked for, {serial, fraction, result}, while it
  // is under way; `result` resolves to the finished drawing.
  const pendingPages = new Map();
  const pageDimsCache = new Map();
  const decodedPages = new Map();
  // index → the book generation of a decode ahead still running for it.
  const decodingPages = new Map();
  let cacheBytes = 0;
  let requests = 0;
  let prefetchTimer = null;
  // Each prefetch run has its number; a run stops before its next request
  // once a newer one has begun or a page has been asked for.
  let prefetchRun = 0;
  let gridOpen = false;

  const inRange = (index) => index >= 0 && index < state.pageCount;
  const usageChanged = () =>
    bus.dispatch('cacheUsageChanged', { bytes: cacheBytes, budget: state.cacheBudget });

  function touch(index, entry) {
    pageImageCache.delete(index);
    pageImageCache.set(index, entry);
  }

  function protectedPages() {
    const pages = new Set([state.pageIndex]);
    if (state.spreadMode) pages.add(state.pageIndex + 1);
    return pages;
  }

  // The part of its dimensions page `index` needs as the view shows it now:
  // beside its partner in a spread (of the partner's dimensions once known,
  // until then taken to be like its own), else alone.
  function neededFraction(index, dims) {
    const partnerIndex = spreadPartner(index, state);
    const partnerDims = partnerIndex === null ? null : (pageDimsCache.get(partnerIndex) ?? dims);
    const partner = partnerDims && pairable(dims) && pairable(partnerDims) ? partnerDims : null;
    const { width, height, pixelRatio } = view();
    return shownFraction(dims, partner, { width, height }, state, pixelRatio);
  }

  // A page's own image always serves; so does a drawing whose part is not
  // known yet, as it is being worked out for the view as it is now.
  function serves(index, drawing) {
    const dims = pageDimsCache.get(index);
    if (drawing.fraction === null || !dims) return true;
    return drawingServes(drawing.fraction, neededFraction(index, dims));
  }

  function servingEntry(index) {
    const entry = pageImageCache.get(index);
    return entry && serves(index, entry) ? entry : null;
  }

  function discard(drawing) {
    urls.revokeObjectURL(drawing.url);
    drawing.revoked = true;
  }

  function remove(index, entry) {
    discard(entry);
    pageImageCache.delete(index);
    cacheBytes -= entry.size;
    decodedPages.delete(index);
  }

  function evictPages() {
    const spared = protectedPages();
    while (cacheBytes > state.cacheBudget && pageImageCache.size > spared.size) {
      let victim = null;
      for (const index of pageImageCache.keys()) {
        if (!spared.has(index)) {
          victim = index;
          break;
        }
      }
      if (victim === null) break;
      remove(victim, pageImageCache.get(victim));
    }
    usageChanged();
  }

  function request(index) {
    const generation = state.openGeneration;
    requests += 1;
    const pending = { serial: requests, fraction: null };
    const drawn = (canvas) => bus.dispatch('pageDrawn', { index, generation, canvas });
    const fractionOf = (dims) => {
      if (state.openGeneration === generation) pageDimsCache.set(index, dims);
      pending.fraction = neededFraction(index, dims);
      return pending.fraction;
    };
    pending.result = source.pageBlob(index, drawn, fractionOf).then((blob) => ({
      url: urls.createObjectURL(blob),
      size: blob.size,
      serial: pending.serial,
      fraction: pending.fraction,
      revoked: false,
    }));
    pendingPages.set(index, pending);
    const forget = () => {
      if (pendingPages.get(index) === pending) pendingPages.delete(index);
    };
    pending.result.then(forget, forget);
    return pending;
  }

  // A finished drawing enters the cache unless a later one of the page is
  // there; it replaces an earlier one. Returns the drawing to show: another
  // caller of the same request may have kept it already, or seen it leave.
  function keep(index, made) {
    const entry = pageImageCache.get(index);
    if (entry === made) return made;
    if (made.revoked) return entry ?? made;
    if (entry && entry.serial > made.serial) {
      discard(made);
      return entry;
    }
    if (entry) remove(index, entry);
    pageImageCache.set(index, made);
    cacheBytes += made.size;
    evictPages();
    return made;
  }

  async function getPageUrl(index) {
    const cached = servingEntry(index);
    if (cached) {
      touch(index, cached);
      return cached.url;
    }
    const generation = state.openGeneration;
    const pending = pendingPages.get(index);
    const made = await (pending && serves(index, pending) ? pending : request(index)).result;
    if (state.openGeneration !== generation) {
      discard(made);
      return made.url;
    }
    const kept = keep(index, made);
    if (pageImageCache.get(index) === kept) touch(index, kept);
    return kept.url;
  }

  async function getPageDims(index) {
    const cached = pageDimsCache.get(index);
    if (cached) return cached;
    const generation = state.openGeneration;
    const dims = await source.pageDims(index);
    if (state.openGeneration === generation) pageDimsCache.set(index, dims);
    return dims;
  }

  // A decode may take some frames (the page is drawn once before it is
  // ready): a prefetch run meanwhile leaves the page to the decode running.
  async function decodeAhead(index) {
    const generation = state.openGeneration;
    const running = decodingPages.get(index) === generation;
    if (!inRange(index) || decodedPages.has(index) || running) return;
    decodingPages.set(index, generation);
    try {
      const url = await getPageUrl(index);
      if (state.openGeneration !== generation) return;
      const image = await decode(url, shownDims(index));
      if (state.openGeneration !== generation || decodedPages.has(index)) return;
      // A drawing replaced meanwhile is not the page's any more.
      if (pageImageCache.get(index)?.url !== url) return;
      decodedPages.set(index, image);
      while (decodedPages.size > DECODED_PAGES) {
        decodedPages.delete(decodedPages.keys().next().value);
      }
    } catch {
      // A page that cannot be decoded ahead is simply decoded when shown.
    } finally {
      if (decodingPages.get(index) === generation) decodingPages.delete(index);
    }
  }

  async function prefetchNow() {
    if (gridOpen) return;
    prefetchRun += 1;
    const run = prefetchRun;
    const { pageIndex, spreadMode } = state;
    const ahead = pageIndex + (spreadMode ? 2 : 1);
    if (spreadMode) {
      for (const index of [pageIndex + 2, pageIndex + 3]) {
        if (inRange(index)) getPageDims(index).catch(() => {});
      }
    }
    for (const offset of PREFETCH_OFFSETS) {
      const index = pageIndex + offset;
      if (!inRange(index)) continue;
      if (!servingEntry(index)) await getPageUrl(index).catch(() => {});
      if (run !== prefetchRun) return;
      if (index === ahead) decodeAhead(index);
    }
  }

  function cancelPrefetch() {
    timers.clearTimeout(prefetchTimer);
    prefetchRun += 1;
  }

  function prefetchAround() {
    cancelPrefetch();
    prefetchTimer = timers.setTimeout(prefetchNow, PREFETCH_DELAY_MS);
  }

  bus.on('panelOpened', ({ panel }) => {
    if (panel !== 'grid') return;
    gridOpen = true;
    cancelPrefetch();
  });
  bus.on('panelClosed', ({ panel }) => {
    if (panel !== 'grid') return;
    gridOpen = false;
    prefetchAround();
  });

  function clearPageCaches() {
    for (const entry of pageImageCache.values()) discard(entry);
    pageImageCache.clear();
    cacheBytes = 0;
    decodedPages.clear();
    decodingPages.clear();
    pendingPages.clear();
    pageDimsCache.clear();
    usageChanged();
  }

  function setCacheBudget(mb, storage) {
    state.cacheBudget = mb * 1048576;
    storage.setItem('cacheMb', String(mb));
    evictPages();
  }

  // The dimensions a page is laid out at when it is drawn for the view: its
  // own, whatever size its drawing has; null for a page shown at its
  // image's own size.
  function shownDims(index) {
    return source.drawsToSize() ? (pageDimsCache.get(index) ?? null) : null;
  }

  return {
    getPageUrl,
    getPageDims,
    shownDims,
    // The URL of the page's cached drawing while it serves the view as it is
    // now, else null.
    servingUrl: (index) => servingEntry(index)?.url ?? null,
    prefetchAround,
    cancelPrefetch,
    decodedImage: (index) => decodedPages.get(index),
    clearPageCaches,
    evictPages,
    setCacheBudget,
    cacheBytes: () => cacheBytes,
    cachedPages: () => [...pageImageCache.keys()],
    decodedPageIndices: () => [...decodedPages.keys()],
  };
}
