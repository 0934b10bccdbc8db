// Page images as object URLs under a byte budget (least recently used leaves
// first), one request per page however many callers ask, page dimensions, a
// few pages decoded ahead, and the neighbour prefetch, which asks for one page
// at a time so that a page the reader asks for meanwhile waits behind at most
// one of them, and stops when the reader moves on. Everything is keyed by
// the open book: a result that arrives after another book was opened is
// dropped, never cached.
//
// Collaborators come in so the logic runs without a DOM:
//   state            the shared state
//   source           {pageBlob(index, drawn), pageDims(index)} of the open
//                    book; a PDF page's pageBlob calls drawn(canvas) once the
//                    page is drawn, before its JPEG is made
//   urls             {createObjectURL(blob), revokeObjectURL(url)}
//   decode(url)      resolves to a decoded image element, ready to be shown
//   bus              the event bus, told of every change of the bytes held
//   timers           {setTimeout, clearTimeout}
//
// Hears: panelOpened, panelClosed ('grid': the grid covers the page, so its
// thumbnails go first and the neighbour prefetch waits until it closes).
// Dispatches: cacheUsageChanged, pageDrawn (a PDF page asked for is drawn:
// {index, generation, canvas}). Does the action setCacheBudget.

export const PREFETCH_DELAY_MS = 180;
export const DECODED_PAGES = 3;
// Neighbours fetched after a page is shown, in this order.
const PREFETCH_OFFSETS = [1, 2, 3, -1];

export function createPageCache({ state, source, urls, decode, bus, timers }) {
  // index → {url, size}; Map order is recency order, oldest first.
  const pageImageCache = new Map();
  const pendingPages = new Map();
  const pageDimsCache = new Map();
  const decodedPages = new Map();
  // index → the book generation of a decode ahead still running for it.
  const decodingPages = new Map();
  let cacheBytes = 0;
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
      const entry = pageImageCache.get(victim);
      urls.revokeObjectURL(entry.url);
      pageImageCache.delete(victim);
      cacheBytes -= entry.size;
      decodedPages.delete(victim);
    }
    usageChanged();
  }

  function request(index) {
    const generation = state.openGeneration;
    const drawn = (canvas) => bus.dispatch('pageDrawn', { index, generation, canvas });
    const pending = source.pageBlob(index, drawn).then((blob) => ({
      url: urls.createObjectURL(blob),
      size: blob.size,
    }));
    pendingPages.set(index, pending);
    const forget = () => {
      if (pendingPages.get(index) === pending) pendingPages.delete(index);
    };
    pending.then(forget, forget);
    return pending;
  }

  async function getPageUrl(index) {
    const cached = pageImageCache.get(index);
    if (cached) {
      touch(index, cached);
      return cached.url;
    }
    const generation = state.openGeneration;
    const { url, size } = await (pendingPages.get(index) ?? request(index));
    if (state.openGeneration !== generation) {
      urls.revokeObjectURL(url);
      return url;
    }
    let entry = pageImageCache.get(index);
    if (!entry) {
      entry = { url, size };
      pageImageCache.set(index, entry);
      cacheBytes += size;
      evictPages();
    }
    if (pageImageCache.has(index)) touch(index, entry);
    return entry.url;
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
      const image = await decode(url);
      if (state.openGeneration !== generation || decodedPages.has(index)) return;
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
      if (!pageImageCache.has(index)) await getPageUrl(index).catch(() => {});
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
    for (const entry of pageImageCache.values()) urls.revokeObjectURL(entry.url);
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

  return {
    getPageUrl,
    getPageDims,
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
