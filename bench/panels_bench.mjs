// Figures of the panels in headless Chromium against the command host:
// the thumbnail grid of an 800-page book (time to the first screen of
// thumbnails, cold and again; frames dropped while it scrolls from top to
// bottom) and the folder tree of a folder of 2,000 books (time to show it,
// listed and cached, and to re-sort it by each key).
//
// Usage: node bench/panels_bench.mjs [host program, default build/default/tools/host/korvelanth-host]
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runE2e } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.argv[2] ?? join(root, 'build/default/tools/host/korvelanth-host');
const VIEWPORT = { width: 1280, height: 834 };

// 800 pages of 1200 × 1800 JPEG (ten different pages repeated), stored.
function makeLongBook(work) {
  const pages = join(work, 'pages');
  mkdirSync(pages);
  for (let i = 0; i < 10; i += 1) {
    execFileSync('convert', ['-seed', String(i + 1), '-size', '1200x1800', 'plasma:fractal', '-quality', '85', join(pages, `${i}.jpg`)]);
  }
  const list = Array.from({ length: 800 }, (_, i) => `${String(i + 1).padStart(3, '0')}.jpg`);
  const staging = join(work, 'staging');
  mkdirSync(staging);
  list.forEach((name, i) => execFileSync('ln', ['-s', join(pages, `${i % 10}.jpg`), join(staging, name)]));
  const book = join(work, 'long800.cbz');
  execFileSync('zip', ['-0', '-q', book, ...list], { cwd: staging });
  return book;
}

// 2,000 books (tiny stand-ins: the tree only lists them) with spread sizes and dates.
function makeBigFolder(work) {
  const folder = join(work, 'shelf2000');
  mkdirSync(folder);
  for (let i = 1; i <= 2000; i += 1) {
    const path = join(folder, `vol${i}.cbz`);
    writeFileSync(path, Buffer.alloc((i * 7919) % 5000));
    const when = new Date(Date.UTC(2020, 0, 1) + ((i * 104729) % 2000) * 86400000);
    execFileSync('touch', ['-d', when.toISOString(), path]);
  }
  return folder;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function gridFigures(s, book) {
  const { page } = s;
  await s.testApi('event', { type: 'drop', paths: [book], position: { x: 1, y: 1 } });
  await page.waitForFunction(() => document.getElementById('counter').textContent === '1 / 800');
  // From the click to every cell in the visible area showing its thumbnail.
  const firstScreen = () =>
    page.evaluate(async () => {
      const area = document.getElementById('grid-scroll');
      const start = performance.now();
      document.getElementById('grid-btn').click();
      for (;;) {
        await new Promise((r) => requestAnimationFrame(r));
        const box = area.getBoundingClientRect();
        const shown = [...area.querySelectorAll('.cell')].filter((c) => {
          const r = c.getBoundingClientRect();
          return r.bottom > box.top && r.top < box.bottom;
        });
        if (shown.length > 0 && shown.every((c) => !c.classList.contains('loading'))) {
          return { ms: performance.now() - start, cells: shown.length };
        }
      }
    });
  const cold = await firstScreen();
  await page.evaluate(() => document.getElementById('grid-close').click());
  const warm = await firstScreen();
  // A steady scroll of 60 px a frame from top to bottom; a frame longer than
  // 1.5 display frames counts as dropped.
  const scrollDown = () => page.evaluate(async () => {
    const area = document.getElementById('grid-scroll');
    area.scrollTop = 0;
    await new Promise((r) => requestAnimationFrame(r));
    const frames = [];
    let last = performance.now();
    while (area.scrollTop + area.clientHeight < area.scrollHeight - 1) {
      area.scrollTop += 60;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      frames.push(now - last);
      last = now;
    }
    const sorted = [...frames].sort((a, b) => a - b);
    return {
      frames: frames.length,
      dropped: frames.filter((f) => f > 25).length,
      p50: sorted[Math.floor(sorted.length / 2)],
      p99: sorted[Math.floor(sorted.length * 0.99)],
      worst: sorted.at(-1),
      height: area.scrollHeight,
    };
  });
  // The browser's own pace on this machine: frames with nothing to do.
  const idle = await page.evaluate(async () => {
    const frames = [];
    let last = performance.now();
    for (let i = 0; i < 120; i += 1) {
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      frames.push(now - last);
      last = now;
    }
    return frames.sort((a, b) => a - b)[60];
  });
  const scroll = await scrollDown();
  // Again once every thumbnail has arrived: the cost of painting alone.
  await page.waitForFunction(() => document.querySelectorAll('#grid-scroll .cell.loading').length === 0, null, {
    timeout: 120000,
  });
  const loadedScroll = await scrollDown();
  const loads = s.ipc.filter((c) => c.name === 'get_thumbnail').length;
  await page.evaluate(() => document.getElementById('grid-close').click());
  return { cold, warm, idle, scroll, loadedScroll, loads };
}

async function treeFigures(s, folder) {
  const { page } = s;
  await page.evaluate(() => document.getElementById('tree-toggle-btn').click());
  const show = (path) =>
    page.evaluate(async (p) => {
      const start = performance.now();
      await window.__korvelanthTest.showInTree(p);
      await new Promise((r) => requestAnimationFrame(r));
      const rows = document.querySelectorAll('#tree-scroll .tree-row').length;
      return { ms: performance.now() - start, rows };
    }, path);
  const listed = await show(join(folder, 'vol1000.cbz'));
  const cached = [];
  for (let i = 0; i < 5; i += 1) cached.push((await show(join(folder, 'vol1000.cbz'))).ms);
  const sorts = {};
  for (const key of ['date', 'size', 'kind', 'name']) {
    const times = [];
    for (let i = 0; i < 3; i += 1) {
      times.push(
        await page.evaluate(async (k) => {
          const start = performance.now();
          document.querySelector(`#tree-sortbar [data-sort="${k}"]`).click();
          document.getElementById('tree-scroll').getBoundingClientRect();
          await new Promise((r) => requestAnimationFrame(r));
          return performance.now() - start;
        }, key),
      );
    }
    sorts[key] = median(times);
  }
  return { listed, cachedMs: median(cached), sorts };
}

runE2e('panels-bench', { binary, viewport: VIEWPORT }, async ({ work, session }) => {
  const book = makeLongBook(work);
  const folder = makeBigFolder(work);
  const s = await session('bench');
  await s.page.goto(s.url);
  await s.page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン'));
  const grid = await gridFigures(s, book);
  const tree = await treeFigures(s, folder);
  await s.close();
  const f = (ms) => `${ms.toFixed(1)} ms`;
  const frames = (run) =>
    `${run.frames} frames, ${run.dropped} over 25 ms, median ${f(run.p50)}, p99 ${f(run.p99)}, worst ${f(run.worst)}`;
  console.log(`grid, 800 pages of 1200 × 1800 JPEG, viewport ${VIEWPORT.width} × ${VIEWPORT.height}:`);
  console.log(`  first screen of thumbnails: ${f(grid.cold.ms)} cold (${grid.cold.cells} cells), ${f(grid.warm.ms)} reopened`);
  console.log(`  scroll top to bottom (${grid.scroll.height} px, 60 px a frame): ${frames(grid.scroll)}`);
  console.log(`  the same with every thumbnail loaded: ${frames(grid.loadedScroll)}`);
  console.log(`  thumbnails requested in all: ${grid.loads}; an idle frame takes ${f(grid.idle)} (median)`);
  console.log('tree, a folder of 2,000 books:');
  console.log(`  show (list + render): ${f(tree.listed.ms)} for ${tree.listed.rows} rows; cached re-root ${f(tree.cachedMs)}`);
  console.log(`  re-sort and render: ${Object.entries(tree.sorts).map(([k, ms]) => `${k} ${f(ms)}`).join(', ')}`);
});
