import { beforeEach, describe, expect, it } from 'vitest';
import { createPageCache, PREFETCH_DELAY_MS } from '../src/services/page_cache.js';
import { createEventBus } from '../src/state/events.js';

// A page source whose requests the test settles by hand, and a URL store that
// remembers which URLs are alive.
// With `holdDecodes`, each decode waits in `decodes` until the test settles it.
// With `drawsToSize` pages are drawn for the view, as a PDF's are: each
// request notes the part of its dimensions (those `dimsOf(index)` gives) it
// is drawn at, and its blob is that part of `pageSize`.
function harness({
  pageCount = 10,
  budget = 1000,
  spreadMode = false,
  pageSize = 100,
  holdDecodes = false,
  drawsToSize = false,
  dimsOf = () => ({ w: 10, h: 20, animated: false }),
} = {}) {
  const state = {
    pageCount,
    pageIndex: 0,
    openGeneration: 1,
    spreadMode,
    cacheBudget: budget,
    rotation: 0,
    fitMode: 'contain',
    zoom: 1,
  };
  const view = { width: 400, height: 1000, pixelRatio: 1 };
  const requests = [];
  const dimsRequests = [];
  const live = new Set();
  let nextUrl = 0;
  let timer = null;
  const source = {
    pageBlob(index, drawn, fractionOf) {
      const fraction = drawsToSize ? fractionOf(dimsOf(index)) : null;
      const size = Math.round(pageSize * (fraction ?? 1));
      return new Promise((resolve, reject) => {
        requests.push({ index, drawn, fraction, resolve: () => resolve({ size, index }), reject });
      });
    },
    pageDims(index) {
      dimsRequests.push(index);
      return Promise.resolve(dimsOf(index));
    },
    drawsToSize: () => drawsToSize,
  };
  const urls = {
    createObjectURL: (blob) => {
      const url = `blob:${blob.index}:${nextUrl++}`;
      live.add(url);
      return url;
    },
    revokeObjectURL: (url) => live.delete(url),
  };
  const decoded = [];
  const decodes = [];
  const usage = [];
  const bus = createEventBus();
  bus.on('cacheUsageChanged', (told) => usage.push(told));
  const cache = createPageCache({
    state,
    source,
    view: () => view,
    urls,
    decode: async (url) => {
      decoded.push(url);
      if (holdDecodes) await new Promise((resolve) => decodes.push(resolve));
      return { url };
    },
    bus,
    timers: {
      setTimeout: (f) => {
        timer = f;
        return 1;
      },
      clearTimeout: () => {
        timer = null;
      },
    },
  });
  const settle = async () => {
    while (requests.length) requests.shift().resolve();
    await new Promise((r) => setTimeout(r, 0));
  };
  const fire = () => {
    const f = timer;
    timer = null;
    f();
  };
  return { state, view, cache, bus, requests, dimsRequests, live, settle, fire, decoded, decodes, usage };
}

// Settles the prefetch's requests one at a time, as they come, and tells the
// pages it asked for in order.
async function drainPrefetch(h) {
  const asked = [];
  for (let round = 0; round < 8; round += 1) {
    asked.push(...h.requests.map((r) => r.index));
    await h.settle();
  }
  return asked;
}

async function load(h, indices) {
  for (const index of indices) {
    const got = h.cache.getPageUrl(index);
    await h.settle();
    await got;
  }
}

describe('getPageUrl', () => {
  it('shares one request among every caller of a page', async () => {
    const h = harness();
    const a = h.cache.getPageUrl(3);
    const b = h.cache.getPageUrl(3);
    expect(h.requests.map((r) => r.index)).toEqual([3]);
    await h.settle();
    expect(await a).toBe(await b);
    expect(h.cache.cachedPages()).toEqual([3]);
    expect(h.cache.cacheBytes()).toBe(100);
  });

  it('hands a failure to every caller and asks again next time', async () => {
    const h = harness();
    const a = h.cache.getPageUrl(2);
    const b = h.cache.getPageUrl(2);
    h.requests.shift().reject(new Error('ページ番号が範囲外です'));
    await expect(a).rejects.toThrow('ページ番号が範囲外です');
    await expect(b).rejects.toThrow('ページ番号が範囲外です');
    h.cache.getPageUrl(2);
    expect(h.requests.map((r) => r.index)).toEqual([2]);
  });

  it('drops a result that arrives after another book was opened', async () => {
    const h = harness();
    const late = h.cache.getPageUrl(0);
    h.state.openGeneration += 1;
    h.cache.clearPageCaches();
    const fresh = h.cache.getPageUrl(0);
    // The new book's page is fetched anew, not joined to the old request.
    expect(h.requests.map((r) => r.index)).toEqual([0, 0]);
    await h.settle();
    const lateUrl = await late;
    expect(h.live.has(lateUrl)).toBe(false);
    expect(h.cache.cachedPages()).toEqual([0]);
    expect(h.live.has(await fresh)).toBe(true);
  });
});

describe('evictPages', () => {
  it('evicts the least recently used first and revokes its URL', async () => {
    const h = harness({ budget: 300 });
    await load(h, [1, 2, 3]);
    await h.cache.getPageUrl(1); // a hit makes page 1 the newest
    await load(h, [4]);
    expect(h.cache.cachedPages()).toEqual([3, 1, 4]);
    expect([...h.live].some((url) => url.startsWith('blob:2:'))).toBe(false);
    expect(h.cache.cacheBytes()).toBe(300);
  });

  it.each([
    [false, [0]],
    [true, [0, 1]],
  ])('spares the protected pages under a tiny budget (spread %s)', async (spreadMode, kept) => {
    const h = harness({ budget: 10, spreadMode });
    await load(h, [0, 1, 2]);
    expect(h.cache.cachedPages()).toEqual(kept);
  });

  it('applies a lowered budget at once, oldest first', async () => {
    const h = harness({ budget: 1000 });
    await load(h, [5, 6, 7, 8]);
    h.state.pageIndex = 5;
    const stored = {};
    h.cache.setCacheBudget(200 / 1048576, { setItem: (k, v) => (stored[k] = v) });
    expect(h.cache.cachedPages()).toEqual([5, 8]);
    expect(stored.cacheMb).toBe(String(200 / 1048576));
  });
});

describe('cacheUsageChanged', () => {
  it('tells the bytes and budget after each insert, eviction, budget change and clear', async () => {
    const h = harness({ budget: 300 });
    await load(h, [1, 2, 3, 4]);
    h.cache.setCacheBudget(200 / 1048576, { setItem: () => {} });
    h.cache.clearPageCaches();
    expect(h.usage.map((u) => [u.bytes, u.budget])).toEqual([
      [100, 300],
      [200, 300],
      [300, 300],
      [300, 300],
      [200, 200],
      [0, 200],
    ]);
  });
});

describe('prefetchAround', () => {
  let h;
  beforeEach(() => {
    h = harness({ pageCount: 5 });
  });

  it('waits for the delay, then fetches three ahead and one behind, one at a time', async () => {
    expect(PREFETCH_DELAY_MS).toBe(180);
    h.state.pageIndex = 2;
    h.cache.prefetchAround();
    expect(h.requests).toEqual([]);
    h.fire();
    expect(h.requests.map((r) => r.index)).toEqual([3]);
    expect(await drainPrefetch(h)).toEqual([3, 4, 1]);
  });

  it.each([
    [0, [1, 2, 3]],
    [4, [3]],
  ])('at page %i fetches only pages in range: %o', async (pageIndex, fetched) => {
    h.state.pageIndex = pageIndex;
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual(fetched);
  });

  it.each([
    ['a page asked for', (cache) => cache.cancelPrefetch()],
    ['the next page shown', (cache) => cache.prefetchAround()],
  ])('stops before its next request once %s', async (_, moveOn) => {
    h.state.pageIndex = 1;
    h.cache.prefetchAround();
    h.fire();
    expect(h.requests.map((r) => r.index)).toEqual([2]);
    moveOn(h.cache);
    expect(await drainPrefetch(h)).toEqual([2]);
    expect(h.cache.cachedPages()).toEqual([2]);
  });

  it('waits while the grid is open and runs once it closes', async () => {
    h.state.pageIndex = 1;
    h.cache.prefetchAround();
    h.bus.dispatch('panelOpened', { panel: 'grid' });
    expect(await drainPrefetch(h)).toEqual([]);
    // A page shown under the grid does not start one either.
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual([]);
    // Other panels leave it alone.
    h.bus.dispatch('panelClosed', { panel: 'shelf' });
    expect(await drainPrefetch(h)).toEqual([]);
    h.bus.dispatch('panelClosed', { panel: 'grid' });
    h.fire();
    expect(await drainPrefetch(h)).toEqual([2, 3, 4, 0]);
  });

  it('decodes the next page ahead as soon as it has arrived', async () => {
    h.state.pageIndex = 1;
    h.cache.prefetchAround();
    h.fire();
    await h.settle();
    expect(h.cache.decodedPageIndices()).toEqual([2]);
    expect(h.cache.decodedImage(2)).toEqual({ url: h.decoded[0] });
    expect(h.requests.map((r) => r.index)).toEqual([3]);
  });

  it('leaves cached pages where they are in recency order', async () => {
    await load(h, [3, 2, 0]);
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual([1]);
    expect(h.cache.cachedPages()).toEqual([3, 2, 0, 1]);
  });

  it('asks for the next pair of dimensions in spread mode', async () => {
    h.state.spreadMode = true;
    h.state.pageIndex = 1;
    h.cache.prefetchAround();
    h.fire();
    expect(h.dimsRequests).toEqual([3, 4]);
  });
});

describe('decoded pages', () => {
  it('keeps three, the first decoded leaving first', async () => {
    const h = harness({ pageCount: 10 });
    for (const index of [0, 1, 2, 3]) {
      h.state.pageIndex = index;
      h.cache.prefetchAround();
      h.fire();
      await drainPrefetch(h);
    }
    expect(h.cache.decodedPageIndices()).toEqual([2, 3, 4]);
  });

  it('leaves a page to its decode still running, but not to one of another book', async () => {
    const h = harness({ holdDecodes: true });
    const prefetch = async () => {
      h.cache.prefetchAround();
      h.fire();
      await drainPrefetch(h);
    };
    await prefetch();
    await prefetch();
    expect(h.decoded).toHaveLength(1);
    h.state.openGeneration += 1;
    h.cache.clearPageCaches();
    await prefetch();
    expect(h.decoded).toHaveLength(2);
    for (const settle of h.decodes.splice(0)) settle();
    await h.settle();
    expect(h.cache.decodedImage(1)).toEqual({ url: h.decoded[1] });
    await prefetch();
    expect(h.decoded).toHaveLength(2);
  });
});

describe('getPageDims', () => {
  it('caches the dimensions of the open book only', async () => {
    const h = harness();
    await h.cache.getPageDims(1);
    await h.cache.getPageDims(1);
    expect(h.dimsRequests).toEqual([1]);
    h.cache.clearPageCaches();
    await h.cache.getPageDims(1);
    expect(h.dimsRequests).toEqual([1, 1]);
  });
});

describe('pageDrawn', () => {
  it('tells of a page drawn for a request, with the book the request was made for', async () => {
    const h = harness();
    const heard = [];
    h.bus.on('pageDrawn', (told) => heard.push(told));
    const first = h.cache.getPageUrl(2);
    h.requests[0].drawn('canvas 2');
    h.cache.clearPageCaches();
    h.state.openGeneration = 2;
    const next = h.cache.getPageUrl(2);
    h.requests[1].drawn('canvas 2 of the next book');
    expect(heard).toEqual([
      { index: 2, generation: 1, canvas: 'canvas 2' },
      { index: 2, generation: 2, canvas: 'canvas 2 of the next book' },
    ]);
    await h.settle();
    await Promise.all([first, next]);
  });
});

// Pages drawn for the view: 1000 × 2000 in the 400 × 1000 viewer, fitted
// whole, take 400 px across alone and 200 px beside a page of their shape.
describe('pages drawn for the view', () => {
  const tall = { w: 1000, h: 2000, animated: false };
  const wide = { w: 2000, h: 1000, animated: false };
  const pdfHarness = (options = {}) => harness({ drawsToSize: true, dimsOf: () => tall, ...options });

  it('draws a page at the part of its dimensions shown, laid out at its own dimensions', async () => {
    const h = pdfHarness();
    await load(h, [0]);
    expect(h.requests).toEqual([]);
    expect(h.cache.cacheBytes()).toBe(40);
    expect(h.cache.shownDims(0)).toEqual(tall);
    expect(harness().cache.shownDims(0)).toBe(null);
  });

  it.each([
    ['a zoom', (h) => (h.state.zoom = 2), 0.8],
    ['a fit', (h) => (h.state.fitMode = 'original'), 1],
    ['a rotation', (h) => (h.state.rotation = 90), 0.2],
    ['a wider viewer', (h) => (h.view.width = 600), 0.5],
    ['a higher pixel ratio', (h) => (h.view.pixelRatio = 2), 0.8],
  ])('draws the page again after %s, the new drawing replacing the old', async (_, change, fraction) => {
    const h = pdfHarness();
    await load(h, [0]);
    const old = await h.cache.getPageUrl(0);
    change(h);
    const asked = h.cache.getPageUrl(0);
    expect(h.requests.map((r) => [r.index, r.fraction])).toEqual([[0, fraction]]);
    // Until the new drawing is there the old one stays.
    expect(h.cache.servingUrl(0)).toBe(null);
    expect(h.live.has(old)).toBe(true);
    await h.settle();
    const url = await asked;
    expect(url).not.toBe(old);
    expect(h.live.has(old)).toBe(false);
    expect(h.cache.servingUrl(0)).toBe(url);
    expect(h.cache.cachedPages()).toEqual([0]);
    expect(h.cache.cacheBytes()).toBe(100 * fraction);
    expect(h.usage.at(-1).bytes).toBe(100 * fraction);
  });

  it('keeps a drawing through a change it still serves', async () => {
    const h = pdfHarness();
    await load(h, [0]);
    const url = await h.cache.getPageUrl(0);
    h.view.width = 410;
    expect(await h.cache.getPageUrl(0)).toBe(url);
    h.view.width = 380;
    expect(await h.cache.getPageUrl(0)).toBe(url);
    expect(h.requests).toEqual([]);
  });

  it('keeps the later drawing of a page whichever finishes first', async () => {
    const h = pdfHarness();
    const first = h.cache.getPageUrl(0);
    // A caller for the view as it is joins the drawing under way.
    h.cache.getPageUrl(0);
    h.state.zoom = 2;
    const second = h.cache.getPageUrl(0);
    expect(h.requests.map((r) => r.fraction)).toEqual([0.4, 0.8]);
    h.requests.pop().resolve();
    expect(await second).toBe(h.cache.servingUrl(0));
    h.requests.pop().resolve();
    const late = await first;
    expect(late).toBe(await second);
    expect(h.live.size).toBe(1);
    expect(h.cache.cacheBytes()).toBe(80);
  });

  it.each([
    ['beside its partner', 1, 2, tall, 0.2],
    ['the first page alone', 1, 0, tall, 0.4],
    ['beside a partner of unknown dimensions, as beside one of its shape', 3, 3, tall, 0.2],
    ['alone beside a landscape partner', 1, 1, wide, 0.4],
  ])('in a spread draws a page %s', async (_, pageIndex, index, partner, fraction) => {
    const h = pdfHarness({ spreadMode: true, dimsOf: (i) => (i === 2 && partner === wide ? wide : tall) });
    h.state.pageIndex = pageIndex;
    if (index !== 3) await h.cache.getPageDims(pageIndex + 1);
    h.cache.getPageUrl(index);
    expect(h.requests.map((r) => r.fraction)).toEqual([fraction]);
    await h.settle();
  });

  it('has the prefetch draw again neighbours that no longer serve, and only those', async () => {
    const h = pdfHarness({ pageCount: 5 });
    h.state.pageIndex = 1;
    await load(h, [1]);
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual([2, 3, 4, 0]);
    const before = h.cache.decodedImage(2);
    h.state.zoom = 2;
    await load(h, [1]);
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual([2, 3, 4, 0]);
    expect(h.cache.decodedImage(2)).not.toBe(before);
    expect(h.cache.decodedImage(2).url).toBe(h.cache.servingUrl(2));
    expect(h.cache.cacheBytes()).toBe(5 * 80);
    h.cache.prefetchAround();
    h.fire();
    expect(await drainPrefetch(h)).toEqual([]);
  });
});
