// Paged text reading in headless Chromium against the command host: a 2 MB
// plain-text book and a 500 KB Markdown book, each opened through the main
// menu. Prints the time from the click to the first page's counter and to the
// first page painted, the page count, and the median and 90th percentile of a
// page turn (the reader's own steps: shift the body, set the counter and the
// seek bar, then the next frame).
//
// Usage: node bench/text_reading_bench.mjs [host program, default
//        build/default/tools/host/korvelanth-host] [turns, default 40]
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runE2e } from '../tests/e2e/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.argv[2] ?? join(root, 'build/default/tools/host/korvelanth-host');
const turns = Number(process.argv[3] ?? 40);

function plainBook(bytes) {
  const paragraph = '長い物語の一文がここに続き、読み手は次の行へと進んでいく。'.repeat(6);
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i += 1) {
    const text = `第${i + 1}節　${paragraph}\n${paragraph}\n\n`;
    parts.push(text);
    size += Buffer.byteLength(text);
  }
  return parts.join('');
}

function markdownBook(bytes) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i += 1) {
    const text = [
      `## 第${i + 1}章`,
      '',
      `本文の **強調** と *斜体* と \`code\` と [リンク](https://example.org/${i})。`.repeat(4),
      '- 項目一',
      '- 項目二',
      '1. 番号一',
      '> 引用の行',
      '```',
      'let x = 1;',
      '```',
      '---',
      '',
    ].join('\n');
    parts.push(text);
    size += Buffer.byteLength(text);
  }
  return parts.join('');
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function measure(page, testApi, path) {
  await testApi('answers', { open_file: [path] });
  await page.click('#menu-btn');
  const open = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const counter = document.getElementById('counter');
        const begun = performance.now();
        let counted = 0;
        const observer = new MutationObserver(() => {
          const match = /^1 \/ (\d+)$/.exec(counter.textContent);
          if (!match || Number(match[1]) < 2 || counted) return;
          counted = performance.now() - begun;
          observer.disconnect();
          requestAnimationFrame(() =>
            setTimeout(() => resolve({ counted, painted: performance.now() - begun, pages: Number(match[1]) }), 0),
          );
        });
        observer.observe(counter, { childList: true, characterData: true, subtree: true });
        document.querySelector('#menu [data-act="open"]').click();
      }),
  );
  // Let the second pagination pass settle before turning.
  await page.waitForTimeout(300);
  const pages = Number((await page.locator('#counter').textContent()).split(' / ')[1]);
  const times = await page.evaluate(
    async ({ turns, pages }) => {
      const body = document.getElementById('textview-body');
      const counter = document.getElementById('counter');
      const seek = document.getElementById('seek');
      // The frame after the change is painted once its animation frame has run.
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const result = [];
      for (let i = 1; i <= turns; i += 1) {
        const index = Math.round((i * (pages - 1)) / turns);
        const begun = performance.now();
        body.style.transform = `translateX(${-index * (body.clientWidth + 48)}px)`;
        counter.textContent = `${index + 1} / ${pages}`;
        seek.value = String(index);
        await frame();
        result.push(performance.now() - begun);
      }
      return result;
    },
    { turns, pages },
  );
  times.sort((a, b) => a - b);
  return { ...open, pages, median: quantile(times, 0.5), p90: quantile(times, 0.9) };
}

runE2e('text-bench', { binary, viewport: { width: 1280, height: 800 } }, async ({ work, session }) => {
  const books = [
    ['plain 2 MB', join(work, 'big.txt'), plainBook(2 * 1024 * 1024)],
    ['Markdown 500 KB', join(work, 'big.md'), markdownBook(500 * 1024)],
  ];
  for (const [, path, text] of books) writeFileSync(path, text);
  const s = await session('bench');
  await s.page.goto(s.url);
  for (const [name, path] of books) {
    const r = await measure(s.page, s.testApi, path);
    console.log(
      `${name}: ${r.pages} pages; counter after ${r.counted.toFixed(0)} ms, painted after ${r.painted.toFixed(0)} ms; ` +
        `turn median ${r.median.toFixed(1)} ms, p90 ${r.p90.toFixed(1)} ms`,
    );
  }
  await s.close();
});
