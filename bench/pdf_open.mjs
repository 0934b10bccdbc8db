// Open → first page painted in headless Chromium against the command host,
// for a 5-page, 1 MB PDF and for a CBZ of the same five JPEGs, each open the
// first of a fresh host and browser (so pdf.js and its worker are fetched
// and started as on a program's first PDF). Timed in the page from the open
// button's click event to the first animation frame after the page image is
// shown; alternating books, medians of RUNS, each figure beside the goal and
// the image book of the same run.
//
// Usage: node bench/pdf_open.mjs [HOST [BOOKS]]
//   HOST   default build/default/tools/host/korvelanth-host
//   BOOKS  a folder with book.pdf and book.cbz (bench/make_pdf_bench_books.py),
//          default: made in a temporary folder
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startHost, testApiOf, testEnv } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.argv[2] ?? join(root, 'build/default/tools/host/korvelanth-host');
const RUNS = 5;
const GOAL_MS = 1000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// In the page: the click's time stamp and the first frame after the page
// image is shown.
function recordOpen() {
  window.benchOpen = {};
  document.getElementById('open-btn').addEventListener(
    'click',
    (event) => {
      window.benchOpen.clicked = event.timeStamp;
    },
    { capture: true },
  );
  // A shown page is a new image element that takes the id "page".
  const viewer = document.getElementById('page').parentElement;
  new MutationObserver(() => {
    const page = document.getElementById('page');
    if (page.classList.contains('loaded') && window.benchOpen.painted === undefined) {
      requestAnimationFrame(() => {
        window.benchOpen.painted ??= performance.now();
      });
    }
  }).observe(viewer, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
}

async function openOnce(work, run, book) {
  const env = { ...testEnv(work, `records-${run}`), XDG_DATA_HOME: join(work, 'data'), XDG_CACHE_HOME: join(work, 'cache') };
  env.TMPDIR = join(work, `tmp-${run}`);
  mkdirSync(env.TMPDIR);
  const { host, url } = await startHost(binary, env);
  const browser = await launchBrowser(join(work, `browser-${run}`), { width: 1000, height: 834 });
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    await page.addInitScript(`addEventListener('DOMContentLoaded', ${recordOpen.toString()})`);
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('about-version').textContent !== '');
    await testApiOf(url)('answers', { open_file: [book] });
    await page.click('#open-btn');
    const handle = await page.waitForFunction(
      () => window.benchOpen.painted !== undefined && window.benchOpen,
      undefined,
      { timeout: 120000, polling: 'raf' },
    );
    const { clicked, painted } = await handle.jsonValue();
    // When the file's bytes, pdf.js's main module and its worker had arrived.
    const arrived = await page.evaluate((since) => {
      const entries = performance.getEntriesByType('resource');
      const end = (test) => {
        const entry = entries.find((e) => test(new URL(e.name).pathname));
        return entry ? entry.responseEnd - since : null;
      };
      return {
        bytes: end((path) => path === '/ipc/read_file_bytes'),
        pdfjs: end((path) => /^\/assets\/pdf\.min-.*\.js$/.test(path)),
        worker: end((path) => path === '/assets/pdf_worker.mjs'),
      };
    }, clicked);
    return { total: painted - clicked, arrived };
  } finally {
    await browser.close();
    host.kill();
  }
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'korvelanth-pdf-bench-'));
  try {
    const books = process.argv[3] ?? join(work, 'books');
    if (!process.argv[3]) execFileSync('python3', [join(root, 'bench/make_pdf_bench_books.py'), books]);
    const times = { pdf: [], cbz: [], bytes: [], pdfjs: [], worker: [] };
    for (let run = 0; run < RUNS; run += 1) {
      times.cbz.push((await openOnce(work, `cbz-${run}`, join(books, 'book.cbz'))).total);
      const pdf = await openOnce(work, `pdf-${run}`, join(books, 'book.pdf'));
      times.pdf.push(pdf.total);
      for (const part of ['bytes', 'pdfjs', 'worker']) {
        if (pdf.arrived[part] !== null) times[part].push(pdf.arrived[part]);
      }
    }
    const ms = (value) => (value === undefined ? "n/a" : `${value.toFixed(0)} ms`);
    const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
    console.log(`load average ${loadavg()[0].toFixed(1)} on ${availableParallelism()} cores`);
    console.log(`image book (CBZ): click → first page painted, median ${ms(median(times.cbz))} (${list(times.cbz)})`);
    const ratio = median(times.pdf) / median(times.cbz);
    console.log(
      `PDF: click → first page painted, median ${ms(median(times.pdf))} (${list(times.pdf)}); goal ≤ ${GOAL_MS} ms; ` +
        `${ratio.toFixed(2)} × the image book (the ratio's goal is the desktop program's, from its start: bench/desktop_pdf_start.py)`,
    );
    console.log(
      `  of which arrived after the click (medians): the file's bytes ${ms(median(times.bytes))}, ` +
        `pdf.js ${ms(median(times.pdfjs))}, its worker ${ms(median(times.worker))}`,
    );
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
