// The front end's timings in headless Chromium against the command host, on
// a 200-page book of 1800 x 2700 JPEG pages:
//   open → first page painted: from the open command's reply to the frame
//     that shows page 1 (the first open, then the median of reopens);
//   turn → paint: from a page turn to the frame that shows the page, for a
//     neighbour the prefetch has fetched and decoded and for a page far away;
//   the page cache's bytes against its budget after reading every page;
//   64 page requests in flight on the host at once: all answered, how long.
// A page counts as painted when the first requestAnimationFrame callback after
// the counter shows it runs: that frame draws it. (The callback's timestamp
// argument is the frame's start, which may precede a turn made within it.)
// A turn is a move of the seek bar to the page; the page cache's figures come
// from the page's test interface.
//
// Usage: node bench/frontend_timing.mjs [HOST [BOOK]]
//   HOST  default build/default/tools/host/korvelanth-host
//   BOOK  default build/default/bench/imaging_data/job200.cbz (target
//         imaging_bench_data)
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startHost, testApiOf, testEnv } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.argv[2] ?? join(root, 'build/default/tools/host/korvelanth-host');
const book = process.argv[3] ?? join(root, 'build/default/bench/imaging_data/job200.cbz');
const REOPENS = 5;
const TURNS = 15;
const IN_FLIGHT = 64;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`;
const summary = (values) =>
  `median ${ms(median(values))}, max ${ms(Math.max(...values))} (${values.length} runs)`;

// Notes, in the page's clock, the frame that first follows each change of
// the counter.
function recordPaints() {
  window.benchPaints = [];
  new MutationObserver(() => {
    const text = document.getElementById('counter').textContent;
    requestAnimationFrame(() => window.benchPaints.push({ text, at: performance.now() }));
  }).observe(document.getElementById('counter'), { childList: true, characterData: true, subtree: true });
}

async function waitForPaint(page, text, since) {
  const handle = await page.waitForFunction(
    ({ t, s }) => window.benchPaints.find((p) => p.text === t && p.at >= s)?.at,
    { t: text, s: since },
    { timeout: 60000, polling: 'raf' },
  );
  return handle.jsonValue();
}

async function openTimes(page, testApi) {
  const times = [];
  for (let run = 0; run <= REOPENS; run += 1) {
    const since = await page.evaluate(() => {
      performance.clearResourceTimings();
      return performance.now();
    });
    await testApi('event', { type: 'drop', paths: [book], position: { x: 1, y: 1 } });
    const painted = await waitForPaint(page, '1 / 200', since);
    const [replied, pageReplied] = await page.evaluate(() => {
      const entries = performance.getEntriesByType('resource');
      const end = (path) => entries.find((e) => e.name.endsWith(path)).responseEnd;
      return [end('/ipc/open_archive'), end('/ipc/get_page')];
    });
    times.push({ painted: painted - replied, page: pageReplied - replied });
  }
  return { first: times[0], again: times.slice(1) };
}

// Turns to `index` and resolves to the time from the turn to its paint.
async function turnTo(page, index) {
  const started = await page.evaluate((i) => {
    const seek = document.getElementById('seek');
    const now = performance.now();
    seek.value = String(i);
    seek.dispatchEvent(new Event('input'));
    return now;
  }, index);
  const painted = await waitForPaint(page, `${index + 1} / 200`, started);
  return painted - started;
}

async function turnTimes(page) {
  const prefetched = [];
  const far = [];
  for (let run = 0; run < TURNS; run += 1) {
    const from = 10 + run * 12;
    await turnTo(page, from);
    await page.waitForFunction((next) => window.__korvelanthTest.pageCache().decoded.includes(next), from + 1);
    prefetched.push(await turnTo(page, from + 1));
    await page.waitForTimeout(800);
    far.push(await turnTo(page, from + 6));
  }
  return { prefetched, far };
}

async function readThrough(page) {
  for (let index = 0; index < 200; index += 1) await turnTo(page, index);
  await page.waitForTimeout(1000);
  return page.evaluate(() => {
    const { bytes, budget, cached } = window.__korvelanthTest.pageCache();
    return { bytes, budget, pages: cached.length };
  });
}

async function requestsInFlight(url) {
  const { origin, searchParams } = new URL(url);
  const headers = { 'X-Korvelanth-Token': searchParams.get('token'), 'Content-Type': 'application/json' };
  const started = performance.now();
  const replies = await Promise.all(
    Array.from({ length: IN_FLIGHT }, (_, index) =>
      fetch(`${origin}/ipc/get_page`, { method: 'POST', headers, body: JSON.stringify({ index }) }).then(
        async (reply) => ({ ok: reply.ok, bytes: (await reply.arrayBuffer()).byteLength }),
      ),
    ),
  );
  return {
    elapsed: performance.now() - started,
    answered: replies.filter((r) => r.ok && r.bytes > 0).length,
  };
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'korvelanth-bench-'));
  const env = { ...testEnv(work, 'records'), XDG_DATA_HOME: join(work, 'data'), XDG_CACHE_HOME: join(work, 'cache') };
  env.TMPDIR = join(work, 'tmp');
  mkdirSync(env.TMPDIR);
  const { host, url } = await startHost(binary, env);
  const browser = await launchBrowser(join(work, 'browser'), { width: 1000, height: 834 });
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    await page.addInitScript(`addEventListener('DOMContentLoaded', ${recordPaints.toString()})`);
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('about-version').textContent !== '');
    const testApi = testApiOf(url);

    const open = await openTimes(page, testApi);
    console.log(`load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
    console.log(
      `open reply → first page painted: first ${ms(open.first.painted)}; again ${summary(open.again.map((t) => t.painted))}`,
    );
    console.log(
      `  of which until the page's bytes arrived: first ${ms(open.first.page)}; again ${summary(open.again.map((t) => t.page))}`,
    );
    const turns = await turnTimes(page);
    console.log(`turn → paint, prefetched neighbour: ${summary(turns.prefetched)}`);
    console.log(`turn → paint, page not prefetched: ${summary(turns.far)}`);
    const cache = await readThrough(page);
    const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
    console.log(
      `page cache after reading all 200 pages: ${mb(cache.bytes)} in ${cache.pages} pages, budget ${mb(cache.budget)}`,
    );
    const flight = await requestsInFlight(url);
    console.log(`${IN_FLIGHT} page requests in flight: ${flight.answered} answered in ${ms(flight.elapsed)}`);
  } finally {
    await browser.close();
    host.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
