// Holding the next-page key on a 200-page book in headless Chromium against
// the command host: key repeats at RATE per second from page 1 to the end,
// twice: a cold pass (pages fetched as they are reached) and a warm pass (the
// same pages again, now in the page cache). For each pass it prints the pages
// whose show completed per second (the counter moved to them), the page
// images the element displayed per second (a show dropped by the next turn
// may still have put its image up), the pages never shown, and each turn's
// wait from the key press to the first frame counting its page, against one
// frame.
//
// Usage: node bench/page_turns.mjs [host program, default
//        build/default/tools/host/korvelanth-host] [pages, default 200] [rate, default 30]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startHost, testApiOf, testEnv } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const [binary = join(root, 'build/default/tools/host/korvelanth-host'), pagesArg, rateArg] =
  process.argv.slice(2);
const PAGES = Number(pagesArg ?? 200);
const RATE = Number(rateArg ?? 30);

// Records, in the page, every key press and every frame's counter text.
function instrument() {
  const record = { presses: [], frames: [] };
  window.turnRecord = record;
  window.addEventListener('keydown', (event) => record.presses.push(event.timeStamp), true);
  const counter = document.getElementById('counter');
  const image = document.getElementById('page');
  const frame = (time) => {
    record.frames.push([time, counter.textContent, image.complete ? image.src : '']);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function summarise(name, { presses, frames }) {
  const intervals = frames.slice(1).map(([t], i) => t - frames[i][0]).sort((a, b) => a - b);
  const frameMs = quantile(intervals, 0.5);
  const firstShown = new Map();
  for (const [time, text] of frames) {
    const page = Number(text.split(' ')[0]);
    if (!firstShown.has(page)) firstShown.set(page, time);
  }
  const waits = presses.map((pressed, k) => firstShown.get(k + 2) - pressed);
  const painted = waits.filter((w) => Number.isFinite(w));
  const sorted = [...painted].sort((a, b) => a - b);
  const holdSeconds = (presses.at(-1) - presses[0]) / 1000;
  // The image element shows a page once it has loaded, whether or not its
  // show completed before the next turn dropped it.
  const during = frames.filter(([time]) => time >= presses[0] && time <= presses.at(-1));
  const pictures = new Set(during.map(([, , src]) => src).filter((src) => src !== '')).size;
  const paintedInHold = [...firstShown.entries()].filter(
    ([page, time]) => page >= 2 && time >= presses[0] && time <= presses.at(-1) + frameMs,
  ).length;
  console.log(
    `${name}: ${presses.length} presses in ${holdSeconds.toFixed(2)} s; ` +
      `${(paintedInHold / holdSeconds).toFixed(1)} pages shown per second (counter), ` +
      `${(pictures / holdSeconds).toFixed(1)} page images on screen per second; ` +
      `${presses.length - painted.length} pages never painted; frame ${frameMs.toFixed(1)} ms; ` +
      `wait to paint median ${quantile(sorted, 0.5).toFixed(1)} ms, ` +
      `p95 ${quantile(sorted, 0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms; ` +
      `${painted.filter((w) => w > frameMs * 1.5).length} turns waited longer than one frame`,
  );
}

async function holdNext(page) {
  await page.evaluate(() => {
    window.turnRecord.presses = [];
    window.turnRecord.frames = [];
  });
  const start = performance.now();
  for (let k = 0; k < PAGES - 1; k += 1) {
    const due = start + (k * 1000) / RATE;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    await page.keyboard.down('ArrowRight');
  }
  await page.keyboard.up('ArrowRight');
  await page.waitForTimeout(1500);
  return page.evaluate(() => window.turnRecord);
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'korvelanth-turns-'));
  let host;
  let browser;
  try {
    execFileSync('python3', [join(root, 'bench/make_turn_book.py'), work, String(PAGES)]);
    const book = join(work, 'turns.cbz');
    const started = await startHost(binary, testEnv(work, 'records'));
    host = started.host;
    browser = await launchBrowser(join(work, 'browser'), { width: 1000, height: 834 });
    const page = browser.pages()[0] ?? (await browser.newPage());
    page.setDefaultTimeout(60000);
    await page.goto(started.url);
    await page.evaluate(instrument);
    await testApiOf(started.url)('answers', { open_file: [book] });
    await page.keyboard.press('Control+o');
    await page.waitForFunction((n) => document.getElementById('counter').textContent === `1 / ${n}`, PAGES);
    await page.waitForTimeout(1000);
    summarise('cold', await holdNext(page));
    await page.keyboard.press('Home');
    await page.waitForTimeout(1000);
    summarise('warm', await holdNext(page));
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (host) host.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
