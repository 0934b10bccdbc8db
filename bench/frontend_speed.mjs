// The front end's speed beside the browser's own floor, in headless Chromium
// against the command host, each figure next to its floor from the same run:
//   jump: End on an open book whose last page is not prefetched, for pages
//     of about 500 KB and 1.1 MB; floor: the same Chromium showing the same
//     JPEG from a plain local HTTP server in an <img> on a key press;
//   open: the open command's request → first page painted; floor: the jump's
//     floor plus the open command's own time;
//   held key: → at RATE presses per second over 100 pages of a warm book:
//     the pages passed that the counter showed, and the last press → the last
//     page painted;
//   grid: the first screen of the thumbnail grid of an 800-page book, cold
//     and reopened; floor: the host alone serving the same thumbnails four at
//     a time from a fresh cache; and the frames over 25 ms while the grid is
//     scrolled as its thumbnails load.
// Every time is taken in the page, from the input event's time stamp to the
// first animation frame that shows the result; medians of RUNS.
//
// Usage: [SECTIONS=jump,held,grid] node bench/frontend_speed.mjs [HOST [BOOKS]]
//   HOST      default build/default/tools/host/korvelanth-host
//   BOOKS     a folder written by bench/make_speed_books.py (default: one
//             made in a temporary folder)
//   SECTIONS  the parts to run, separated by commas (default: all of them)
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startHost, testApiOf, testEnv } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.argv[2] ?? join(root, 'build/default/tools/host/korvelanth-host');
const RUNS = 7;
const RATE = 30;
const HELD_PAGES = 100;
const VIEWPORT = { width: 1000, height: 834 };
const SECTIONS = new Set((process.env.SECTIONS ?? 'jump,held,grid').split(','));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`;
const times = (values) => `median ${ms(median(values))} [${values.map((v) => v.toFixed(0)).join(' ')}]`;
const ratio = (value, floor) => `${(value / floor).toFixed(2)} ×`;

// Every frame, in the page: the counter, the page element's state and the
// grid's visible cells with and without their thumbnails. Input events are
// noted with their time stamps.
function instrument() {
  const record = { keys: [], frames: [] };
  window.speedRecord = record;
  // The page polls the host; the open's entry must not fall off a full buffer.
  performance.setResourceTimingBufferSize(100000);
  window.addEventListener('keydown', (event) => record.keys.push([event.key, event.timeStamp]), true);
  const frame = () => {
    const now = performance.now();
    const image = document.getElementById('page');
    const area = document.getElementById('grid-scroll');
    let visible = 0;
    let shown = 0;
    if (area && !document.getElementById('grid').classList.contains('hidden')) {
      const box = area.getBoundingClientRect();
      for (const cell of area.querySelectorAll('.cell')) {
        const r = cell.getBoundingClientRect();
        if (r.bottom <= box.top || r.top >= box.bottom) continue;
        visible += 1;
        const thumb = cell.querySelector('img');
        if (thumb && thumb.complete && thumb.naturalWidth) shown += 1;
      }
    }
    record.frames.push({
      at: now,
      counter: document.getElementById('counter').textContent,
      page: image && image.complete && image.naturalWidth ? image.src : '',
      visible,
      shown,
    });
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// The floor's page: an <img> whose source becomes the next JPEG on each key.
const FLOOR_PAGE = `<!doctype html><body style="margin:0;background:#000">
<img id="page" style="width:100%;height:100vh;object-fit:contain">
<div id="counter"></div><div id="grid" class="hidden"></div><script>
let n = 0;
const names = { a: 'page500', b: 'page1100' };
addEventListener('keydown', (event) => {
  n += 1;
  document.getElementById('page').src = '/' + names[event.key] + '.jpg?n=' + n;
  document.getElementById('counter').textContent = String(n);
});
</script></body>`;

function startFloorServer(books) {
  const server = createServer((request, reply) => {
    const path = new URL(request.url, 'http://x').pathname;
    if (path === '/') {
      reply.writeHead(200, { 'Content-Type': 'text/html' });
      reply.end(FLOOR_PAGE);
      return;
    }
    const name = path.slice(1);
    if (!['page500.jpg', 'page1100.jpg'].includes(name)) {
      reply.writeHead(404);
      reply.end();
      return;
    }
    reply.writeHead(200, { 'Content-Type': 'image/jpeg', 'Cache-Control': 'no-store' });
    reply.end(readFileSync(join(books, name)));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const frames = (page) => page.evaluate(() => window.speedRecord.frames.splice(0));
const lastKeyAt = (page) => page.evaluate(() => window.speedRecord.keys.at(-1)[1]);
const clearFrames = (page) => page.evaluate(() => window.speedRecord.frames.splice(0).length);

// Waits for the first frame that satisfies `test` after the last key press.
async function frameAfterKey(page, test) {
  const since = await lastKeyAt(page);
  let seen = [];
  for (;;) {
    seen = seen.concat(await frames(page));
    const hit = seen.find((f) => f.at >= since && test(f));
    if (hit) return hit.at - since;
    await page.waitForTimeout(20);
  }
}

let floorPresses = 0;

// One floor figure, taken on the floor's own page, brought to the front.
async function floorOnce(page, key) {
  await page.bringToFront();
  await clearFrames(page);
  await page.keyboard.press(key);
  floorPresses += 1;
  const n = String(floorPresses);
  return frameAfterKey(page, (f) => f.counter === n && f.page !== '');
}

const openFinished = (page) =>
  page.waitForFunction(() => window.__korvelanthTest.pageCache().decoded.length > 0);

async function openBook(page, testApi, book, count) {
  // A book opened again shows its first page in a new image.
  const before = await page.evaluate(() => document.getElementById('page').src);
  await page.evaluate(() => performance.clearResourceTimings());
  await clearFrames(page);
  await testApi('event', { type: 'drop', paths: [book], position: { x: 1, y: 1 } });
  let seen = [];
  for (;;) {
    seen = seen.concat(await frames(page));
    const timing = await page.evaluate(() => {
      const open = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/ipc/open_archive'));
      return open ? { start: open.startTime, end: open.responseEnd } : null;
    });
    const hit = timing && seen.find((f) => f.at >= timing.end && f.counter === `1 / ${count}` && f.page !== '' && f.page !== before);
    if (hit) return { painted: hit.at - timing.start, command: timing.end - timing.start };
    await page.waitForTimeout(20);
  }
}

// Opens the book afresh each run (its pages leave the page cache), waits for
// the prefetch around page 1, then presses End; each run beside a floor
// figure of its own, so that a change of the machine's load hits both.
async function jumpTimes(page, floorPage, floorKey, testApi, book, count) {
  const opens = [];
  const jumps = [];
  const floor = [];
  for (let run = 0; run < RUNS; run += 1) {
    floor.push(await floorOnce(floorPage, floorKey));
    await page.bringToFront();
    opens.push(await openBook(page, testApi, book, count));
    process.stderr.write(`open ${run} `);
    await openFinished(page);
    await clearFrames(page);
    const before = await page.evaluate(() => document.getElementById('page').src);
    await page.keyboard.press('End');
    const last = `${count} / ${count}`;
    // The picture on screen is the last page's once another has replaced page 1's.
    jumps.push(await frameAfterKey(page, (f) => f.counter === last && f.page !== '' && f.page !== before));
    // Back to page 1, saved, so that the next open starts there.
    const saved = page.waitForRequest((r) => r.url().endsWith('/ipc/save_position') && r.postData().includes('"page":0'));
    await page.keyboard.press('Home');
    await saved;
  }
  return { opens, jumps, floor };
}

async function heldKey(page, testApi, book, count) {
  await openBook(page, testApi, book, count);
  // Warm: every page of the pass in the page cache.
  for (let index = 1; index <= HELD_PAGES; index += 1) {
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((i) => window.__korvelanthTest.pageCache().cached.includes(i), index);
  }
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.getElementById('counter').textContent.startsWith('1 /'));
  await page.waitForTimeout(500);
  await clearFrames(page);
  const started = Date.now();
  for (let press = 0; press < HELD_PAGES; press += 1) {
    const due = started + (press * 1000) / RATE;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    await page.keyboard.down('ArrowRight');
    await page.keyboard.up('ArrowRight');
  }
  const last = `${HELD_PAGES + 1} / ${count}`;
  const lastPress = await lastKeyAt(page);
  await page.waitForFunction((t) => document.getElementById('counter').textContent === t, last);
  // The last page is the picture on screen once no other follows it.
  await page.waitForTimeout(1500);
  const seen = await frames(page);
  let lastChange = seen.findIndex((f) => f.at >= lastPress);
  for (let i = lastChange + 1; i < seen.length; i += 1) {
    if (seen[i].page !== '' && seen[i].page !== seen[i - 1].page) lastChange = i;
  }
  const counted = new Set(seen.map((f) => f.counter)).size;
  return { counted: counted - 1, lastPainted: seen[lastChange].at - lastPress };
}

// The first frame after the key in which every visible cell shows its thumbnail.
const gridScreen = (page) => frameAfterKey(page, (f) => f.visible > 0 && f.shown === f.visible);

async function closeGrid(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('grid').classList.contains('hidden'));
}

async function gridTimes(page, testApi, book) {
  const cold = [];
  const starts = [];
  const visibleCells = [];
  for (let run = 0; run < RUNS; run += 1) {
    // Each run on a book opened afresh, as the host alone's: an open empties
    // the thumbnail cache, and the grid opens before the thumbnail job starts
    // (1.2 s after the open), which would otherwise have made some of the
    // thumbnails beforehand and be making others beside the grid's requests.
    await openBook(page, testApi, book, 800);
    const start = 100 + run * 90;
    starts.push(start);
    await page.evaluate((i) => {
      const seek = document.getElementById('seek');
      seek.value = String(i);
      seek.dispatchEvent(new Event('input'));
    }, start);
    await page.waitForFunction((t) => document.getElementById('counter').textContent === t, `${start + 1} / 800`);
    await clearFrames(page);
    await page.keyboard.press('a');
    cold.push(await gridScreen(page));
    visibleCells.push(await page.evaluate(() => {
      const area = document.getElementById('grid-scroll');
      const box = area.getBoundingClientRect();
      return [...area.querySelectorAll('.cell')]
        .filter((c) => { const r = c.getBoundingClientRect(); return r.bottom > box.top && r.top < box.bottom; })
        .map((c) => Number(c.dataset.idx));
    }));
    if (run < RUNS - 1) {
      await closeGrid(page);
      // Back to page 1, saved, so that the next open starts there.
      const saved = page.waitForRequest((r) => r.url().endsWith('/ipc/save_position') && r.postData().includes('"page":0'));
      await page.keyboard.press('Home');
      await saved;
    }
  }
  // Scrolling down from the last cold screen while its neighbours load.
  await clearFrames(page);
  await page.mouse.move(500, 400);
  for (let step = 0; step < 40; step += 1) {
    await page.mouse.wheel(0, 200);
    await page.waitForTimeout(30);
  }
  const scrollFrames = await frames(page);
  const gaps = scrollFrames.slice(1).map((f, i) => f.at - scrollFrames[i].at);
  await closeGrid(page);
  const reopened = [];
  for (let run = 0; run < RUNS; run += 1) {
    await clearFrames(page);
    await page.keyboard.press('a');
    reopened.push(await gridScreen(page));
    await page.waitForTimeout(300);
    await closeGrid(page);
  }
  return { cold, reopened, visibleCells, gaps };
}

// The host alone: a fresh host on its own caches serving each run's visible
// thumbnails four at a time.
async function hostAloneTimes(work, book, visibleCells) {
  const env = benchEnv(work, 'alone');
  const { host, url } = await startHost(binary, env);
  const { origin, searchParams } = new URL(url);
  const headers = { 'X-Korvelanth-Token': searchParams.get('token'), 'Content-Type': 'application/json' };
  const call = (name, args) =>
    fetch(`${origin}/ipc/${name}`, { method: 'POST', headers, body: JSON.stringify(args) }).then((r) => r.arrayBuffer());
  try {
    await call('open_archive', { path: book, reset: true });
    const result = [];
    for (const cells of visibleCells) {
      const queue = [...cells];
      const started = performance.now();
      await Promise.all(
        Array.from({ length: 4 }, async () => {
          while (queue.length > 0) await call('get_thumbnail', { index: queue.shift() });
        }),
      );
      result.push(performance.now() - started);
    }
    return result;
  } finally {
    host.kill();
  }
}

function benchEnv(work, name) {
  const env = { ...testEnv(join(work, name), 'records'), XDG_DATA_HOME: join(work, name, 'data') };
  env.XDG_CACHE_HOME = join(work, name, 'cache');
  env.TMPDIR = join(work, name, 'tmp');
  mkdirSync(env.TMPDIR, { recursive: true });
  return env;
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'korvelanth-speed-'));
  let books = process.argv[3];
  if (!books) {
    books = join(work, 'books');
    execFileSync('python3', [join(root, 'bench/make_speed_books.py'), books]);
  }
  const floorServer = await startFloorServer(books);
  const { host, url } = await startHost(binary, benchEnv(work, 'host'));
  const browser = await launchBrowser(join(work, 'browser'), VIEWPORT);
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    const floorPage = await browser.newPage();
    for (const each of [page, floorPage]) {
      await each.addInitScript(`addEventListener('DOMContentLoaded', ${instrument.toString()})`);
    }
    await floorPage.goto(`http://127.0.0.1:${floorServer.address().port}/`);
    await page.goto(url);
    // In front, or its animation frames are throttled: the floor's page came last.
    await page.bringToFront();
    await page.waitForFunction(() => document.getElementById('about-version').textContent !== '');
    const testApi = testApiOf(url);
    console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${availableParallelism()} cores`);
    const jumpBooks = SECTIONS.has('jump') ? [['page500', 120, 'a'], ['page1100', 60, 'b']] : [];
    for (const [name, count, floorKey] of jumpBooks) {
      const { opens, jumps, floor } = await jumpTimes(page, floorPage, floorKey, testApi, join(books, `${name}.cbz`), count);
      const f = median(floor);
      console.log(`${name}: floor ${times(floor)}`);
      console.log(`  jump (End, not prefetched): ${times(jumps)}, ${ratio(median(jumps), f)} the floor`);
      const painted = opens.map((o) => o.painted);
      const command = median(opens.map((o) => o.command));
      console.log(
        `  open → first page: ${times(painted)}, ${ratio(median(painted), f + command)} (floor + open command ${ms(command)})`,
      );
    }
    if (SECTIONS.has('held')) {
      const held = await heldKey(page, testApi, join(books, 'page500.cbz'), 120);
      console.log(
        `held → at ${RATE}/s over ${HELD_PAGES} pages (warm): counter showed ${held.counted} of ${HELD_PAGES} pages passed; last page painted ${ms(held.lastPainted)} after the last press`,
      );
    }
    if (SECTIONS.has('grid')) await gridReport(work, page, testApi, books);
    console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  } finally {
    await browser.close();
    host.kill();
    floorServer.close();
    rmSync(work, { recursive: true, force: true });
  }
}

async function gridReport(work, page, testApi, books) {
  copyFileSync(join(books, 'grid800.cbz'), join(work, 'grid800.cbz'));
  const grid = await gridTimes(page, testApi, join(work, 'grid800.cbz'));
  const alone = await hostAloneTimes(work, join(work, 'grid800.cbz'), grid.visibleCells);
  console.log(`grid first screen (${grid.visibleCells[0].length} cells): host alone ${times(alone)}`);
  console.log(`  cold ${times(grid.cold)}, ${ratio(median(grid.cold), median(alone))} the host alone`);
  console.log(`  reopened ${times(grid.reopened)}`);
  const slow = grid.gaps.filter((g) => g > 25).length;
  console.log(`  scrolling while thumbnails load: ${slow} of ${grid.gaps.length} frames over 25 ms (${((100 * slow) / grid.gaps.length).toFixed(1)} %)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
