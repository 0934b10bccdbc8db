// Drives the front end in headless Chromium against the command host with the
// generated books: the start screen, every way of opening, the resume dialog,
// the title, a failed open, single pages, spreads, PDF pages (shown at the
// size their fit gives, drawn for it), one page request per page, stale
// results of an earlier book, the folder opener's subfolder question, and
// script in a file name.
// Screenshots of the start screen, a single page, a spread and the PDF pages
// at each size go to SHOTS.
//
// Usage: node frontend_e2e.mjs PATH/TO/korvelanth-host FIXTURES SHOTS
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  chooseFit,
  deferred,
  pageTasksRun,
  pixelAt,
  requestsReported,
  runE2e,
  waitUntil,
} from './harness.mjs';

const [binary, fixtures, shots] = process.argv.slice(2);
const book = (name) => join(fixtures, name);
const VIEWPORT = { width: 1000, height: 834 };

// The colour of a page of the generated books (make_frontend_fixtures.py).
const pageColour = (bookNo, index) => [(index * 37 + 20) % 256, (index * 91 + 40) % 256, 60 + bookNo * 60];

function assertColour(actual, expected, what, tolerance = 3) {
  const close = actual.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
  assert.ok(close, `${what}: ${actual} is not ${expected}`);
}

const counter = (page) => page.locator('#counter').textContent();

async function waitForCounter(page, text) {
  await page.waitForFunction((t) => document.getElementById('counter').textContent === t, text);
}

const visible = (page, id) =>
  page.evaluate((i) => {
    const element = document.getElementById(i);
    return element.getClientRects().length > 0 && getComputedStyle(element).opacity !== '0';
  }, id);

async function setTitleCalls(testApi) {
  return (await testApi('calls')).filter((c) => c.facility === 'set_title').map((c) => c.args.title);
}

// The page sets the title without waiting for it, so the host may list the
// call a little after the book shows.
async function waitForTitle(testApi, title) {
  await waitUntil(async () => (await setTitleCalls(testApi)).at(-1) === title, `the title ${title}`);
}

async function messages(testApi) {
  return (await testApi('calls')).filter((c) => c.facility === 'message').map((c) => c.args.message);
}

async function startScreenAndOpening(session) {
  const s = await session('open');
  const { page, testApi, ipc } = s;
  await page.goto(s.url);
  await page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン 1'));
  // The start screen: the hint, no page, the bar invisible and its controls
  // not clickable.
  assert.equal(await page.title(), 'Korvelanth');
  // Shown once the launch path is known to be empty.
  await page.waitForSelector('#hint', { state: 'visible' });
  assert.equal(await visible(page, 'page'), false);
  assert.equal(await visible(page, 'bar'), false);
  assert.equal(await visible(page, 'resume-dialog'), false);
  assert.deepEqual(
    await page.$$eval('#bar > *', (controls) => [...new Set(controls.map((c) => getComputedStyle(c).pointerEvents))]),
    ['none'],
  );
  assert.equal(await page.locator('#seek').isDisabled(), true);
  await page.screenshot({ path: join(shots, 'start.png') });

  // Opening by the file dialog: its one filter, the title, page 1.
  await testApi('answers', { open_file: [book('long.cbz')] });
  await page.click('#open-btn');
  await waitForCounter(page, '1 / 120');
  const dialog = (await testApi('calls')).find((c) => c.facility === 'open_file');
  assert.deepEqual(dialog.args.filters, [
    {
      name: 'アーカイブ・画像・PDF・テキスト',
      extensions: 'zip cbz rar cbr 7z cb7 jpg jpeg png webp gif avif bmp pdf txt md'.split(' '),
    },
  ]);
  await waitForTitle(testApi, 'Korvelanth - long.cbz');
  assert.deepEqual(await setTitleCalls(testApi), ['Korvelanth - long.cbz']);
  assert.equal(await visible(page, 'hint'), false);
  assert.equal(await page.locator('#seek').isDisabled(), false);
  assert.equal(await page.locator('#seek').getAttribute('max'), '119');
  // A 400 × 600 page in the 1000 × 800 viewer fills its height, centred.
  const box = await page.locator('#page').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [533, 800]);
  assertColour(await pixelAt(page, 500, 434), pageColour(0, 0), 'page 1');
  await page.screenshot({ path: join(shots, 'single.png') });

  // The prefetch asks for each neighbour once, however many callers wanted it.
  const pages = () => ipc.filter((c) => c.name === 'get_page').map((c) => c.args.index);
  await waitUntil(() => [1, 2, 3].every((index) => pages().includes(index)), 'the prefetch');
  await requestsReported(page);
  assert.deepEqual([...pages()].sort((a, b) => a - b), [0, 1, 2, 3]);
  // Page 2, decoded ahead, was drawn once through the primer and taken off.
  await page.waitForFunction(() => window.__korvelanthTest.pageCache().decoded.includes(1));
  assert.equal(await page.$eval('#page-primer', (primer) => primer.childElementCount), 0);

  // A failed open says why and leaves the book on screen.
  await testApi('event', { type: 'drop', paths: [book('broken.cbz')], position: { x: 1, y: 1 } });
  await waitUntil(async () => (await messages(testApi)).length > 0, 'the failure message');
  const [failure] = await messages(testApi);
  assert.match(failure, /^開けませんでした: .+/);
  assert.equal(await counter(page), '1 / 120');
  assert.deepEqual(await setTitleCalls(testApi), ['Korvelanth - long.cbz']);

  // A drop of three files opens the first only.
  const before = ipc.length;
  await testApi('event', {
    type: 'drop',
    paths: [book('second.cbz'), book('mixed.cbz'), book('long.cbz')],
    position: { x: 1, y: 1 },
  });
  await waitForCounter(page, '1 / 3');
  assert.deepEqual(
    ipc.slice(before).filter((c) => c.name.startsWith('open_')).map((c) => c.args.path),
    [book('second.cbz')],
  );
  assertColour(await pixelAt(page, 500, 434), pageColour(1, 0), 'the second book');

  // A book opened while the first page of the previous one is still loading:
  // the late page is never shown.
  let lateRequest = null;
  const lateAnswered = deferred();
  const lateHeld = deferred();
  await page.route('**/ipc/get_page', async (route) => {
    const { index } = JSON.parse(route.request().postData());
    if (index === 0 && lateRequest === null) {
      lateRequest = route.request();
      // Answered for long.cbz now, delivered after mixed.cbz has opened.
      const response = await route.fetch();
      lateAnswered.resolve();
      await lateHeld.promise;
      await route.fulfill({ response });
      return;
    }
    await route.continue();
  });
  await testApi('event', { type: 'drop', paths: [book('long.cbz')], position: { x: 1, y: 1 } });
  await lateAnswered.promise;
  await testApi('event', { type: 'drop', paths: [book('mixed.cbz')], position: { x: 1, y: 1 } });
  await waitForCounter(page, '1 / 4');
  const lateDelivered = page.waitForEvent('requestfinished', (r) => r === lateRequest);
  lateHeld.resolve();
  await lateDelivered;
  await pageTasksRun(page);
  // A page shown by mistake would have been given to the image by now.
  await page.waitForFunction(() => document.getElementById('page').complete);
  assert.equal(await counter(page), '1 / 4');
  assertColour(await pixelAt(page, 500, 434), pageColour(2, 0), 'the later book');

  // PDF pages are drawn by pdf.js.
  await testApi('event', { type: 'drop', paths: [book('book.pdf')], position: { x: 1, y: 1 } });
  await waitForCounter(page, '1 / 3');
  assertColour(await pixelAt(page, 500, 434), pageColour(3, 0), 'PDF page 1', 12);
  // It may go up as the canvas it is drawn on; its cached JPEG takes over.
  await page.waitForFunction(() => {
    const shown = document.getElementById('page');
    return shown.tagName === 'IMG' && shown.src.startsWith('blob:') && shown.complete;
  });
  assert.equal(await page.locator('#page').count(), 1);
  assertColour(await pixelAt(page, 500, 434), pageColour(3, 0), 'PDF page 1 as its image', 12);
  await waitForTitle(testApi, 'Korvelanth - book.pdf');
  await s.close();
}

// An A4 page's dimensions: twice its size in points, the size its drawing
// is capped at.
const A4 = { w: 1190, h: 1684 };

// The on-screen size of each page shown (one, or two in a spread) of a book
// of A4 pages, by the fit rules: a spread of two pages of one shape shares
// one height.
function fittedA4(viewer, { fit, zoom = 1, spread = false }) {
  const aspect = A4.w / A4.h;
  const across = spread ? 2 : 1;
  const height = {
    contain: Math.min(viewer.height, viewer.width / (across * aspect)),
    width: viewer.width / (across * aspect),
    original: A4.h,
  }[fit];
  return Array(across).fill({ width: height * aspect * zoom, height: height * zoom });
}

// The pages on screen: each element's box in CSS pixels and its drawing's
// pixel width, with the viewer's size and the device pixel ratio.
const shownPdfPages = (page) =>
  page.evaluate(() => {
    const spread = !document.getElementById('spread').classList.contains('hidden');
    const ids = spread ? ['page-left', 'page-right'] : ['page'];
    const viewer = document.getElementById('viewer');
    return {
      viewer: { width: viewer.clientWidth, height: viewer.clientHeight },
      ratio: window.devicePixelRatio,
      pages: ids.map((id) => {
        const element = document.getElementById(id);
        const box = element.getBoundingClientRect();
        const drawn = element.tagName === 'CANVAS' ? element.width : element.naturalWidth;
        return { width: box.width, height: box.height, drawn };
      }),
    };
  });

// Why the pages shown are not as `view` wants them (null when they are):
// each within 3 % of its fitted size, drawn at 90 to 110 % of its device
// pixels, or at the cap when it is shown larger.
function pdfPagesAmiss(shown, view) {
  const wanted = fittedA4(shown.viewer, view);
  if (shown.pages.length !== wanted.length) return `${shown.pages.length} pages shown`;
  for (const [k, got] of shown.pages.entries()) {
    const want = wanted[k];
    const off = (a, b) => Math.abs(a / b - 1);
    if (off(got.width, want.width) > 0.03 || off(got.height, want.height) > 0.03) {
      return `page ${k} is ${got.width} × ${got.height}, not ${want.width.toFixed(0)} × ${want.height.toFixed(0)}`;
    }
    const needed = Math.min(got.width * shown.ratio, A4.w);
    const drawn = got.drawn / needed;
    if (drawn < 0.9 || drawn > 1.1) return `page ${k} is drawn ${got.drawn} px wide for ${needed.toFixed(0)} px`;
  }
  return null;
}

async function waitForPdfPages(page, view, what) {
  let amiss = 'not measured';
  const asWanted = async () => {
    amiss = pdfPagesAmiss(await shownPdfPages(page), view);
    return amiss === null;
  };
  await waitUntil(asWanted, what).catch(() => assert.fail(`${what}: ${amiss}`));
}

// A PDF page is shown at the size its fit gives, from a drawing made for
// that size, whichever way it was reached: on opening, after a fit choice,
// a turn, a window resize, a zoom by keys and by the wheel, in a spread and
// after a jump; also at a device pixel ratio of 2.
async function pdfPagesAtTheirSize(session) {
  for (const ratio of [1, 2]) {
    const s = await session(`pdf-size-${ratio}`, { deviceScaleFactor: ratio });
    const { page, testApi } = s;
    const shot = (name) => page.screenshot({ path: join(shots, `pdf-${name}-x${ratio}.png`) });
    await page.setViewportSize(VIEWPORT);
    await page.goto(s.url);
    await page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン 1'));
    await testApi('event', { type: 'drop', paths: [book('a4.pdf')], position: { x: 1, y: 1 } });
    await waitForCounter(page, '1 / 6');
    await waitForPdfPages(page, { fit: 'contain' }, 'opened, fitted whole');

    await chooseFit(page, 'original');
    await waitForPdfPages(page, { fit: 'original' }, '原寸表示');
    await shot('original');
    await page.keyboard.press('ArrowRight');
    await waitForCounter(page, '2 / 6');
    await waitForPdfPages(page, { fit: 'original' }, 'the next page in 原寸表示');

    await chooseFit(page, 'width');
    await waitForPdfPages(page, { fit: 'width' }, '幅に合わせる');
    await shot('width');
    await page.setViewportSize({ width: 1150, height: 934 });
    await waitForPdfPages(page, { fit: 'width' }, '幅に合わせる in a larger window');
    await shot('width-larger');
    if (ratio === 2) {
      await s.close();
      continue;
    }

    // Four presses of + zoom to 244 %; the wheel with Ctrl zooms out by 1.15.
    await page.setViewportSize({ width: 700, height: 534 });
    await chooseFit(page, 'contain');
    await waitForPdfPages(page, { fit: 'contain' }, 'fitted whole in a smaller window');
    for (let k = 0; k < 4; k += 1) await page.keyboard.press('+');
    await waitForPdfPages(page, { fit: 'contain', zoom: 1.25 ** 4 }, 'zoomed to 244 %');
    await shot('zoom-244');
    await page.mouse.move(350, 300);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
    await waitForPdfPages(page, { fit: 'contain', zoom: 1.25 ** 4 / 1.15 }, 'zoomed out by the wheel');

    // A spread of pages 2 and 3, then the same pages in 原寸表示 at the size
    // page 2 had on its own.
    await page.setViewportSize(VIEWPORT);
    await page.keyboard.press('d');
    await waitForCounter(page, '2-3 / 6');
    await waitForPdfPages(page, { fit: 'contain', spread: true }, 'a spread');
    await shot('spread');
    await chooseFit(page, 'original');
    await waitForPdfPages(page, { fit: 'original', spread: true }, 'a spread in 原寸表示');
    await page.keyboard.press('d');
    await waitForCounter(page, '2 / 6');
    await waitForPdfPages(page, { fit: 'original' }, 'page 2 alone in 原寸表示 again');

    // A jump to a page no prefetch drew.
    await chooseFit(page, 'contain');
    await page.keyboard.press('End');
    await waitForCounter(page, '6 / 6');
    await waitForPdfPages(page, { fit: 'contain' }, 'the last page after a jump');
    await s.close();
  }
}

// Spreads, the resume dialog and its buttons, all on one host's history.
async function spreadsAndResume(session) {
  const s = await session('resume');
  const { page, testApi, invoke } = s;
  await invoke('open_archive', { path: book('long.cbz'), reset: false });
  await invoke('save_position', { anchor: book('long.cbz'), page: 1 });

  await page.goto(s.url);
  await page.evaluate(() => localStorage.setItem('spreadMode', 'true'));
  const resume = async () => {
    await page.reload();
    await page.waitForSelector('#resume-dialog:not(.hidden)');
  };
  await resume();
  assert.equal(await page.locator('#resume-name').textContent(), 'long.cbz');
  assert.equal(await page.locator('#resume-page').textContent(), '2');
  assert.equal(await visible(page, 'hint'), true);

  // 続きから: the saved page; in right-to-left binding the higher page is left.
  await page.click('#resume-continue');
  await waitForCounter(page, '2-3 / 120');
  assert.equal(await visible(page, 'resume-dialog'), false);
  assertColour(await pixelAt(page, 250, 434), pageColour(0, 2), 'left of the spread');
  assertColour(await pixelAt(page, 750, 434), pageColour(0, 1), 'right of the spread');
  await page.screenshot({ path: join(shots, 'spread.png') });

  // 最初から: the first page, alone even in spread mode.
  await resume();
  await page.click('#resume-restart');
  await waitForCounter(page, '1 / 120');

  // 新しいファイル: the file dialog.
  await resume();
  await testApi('answers', { open_file: [book('mixed.cbz')] });
  await page.click('#resume-cancel');
  await waitForCounter(page, '1 / 4');

  // A landscape page stands alone, and so does the page before it.
  await invoke('save_position', { anchor: book('mixed.cbz'), page: 1 });
  await resume();
  await page.click('#resume-continue');
  await waitForCounter(page, '2 / 4');
  await invoke('save_position', { anchor: book('mixed.cbz'), page: 2 });
  await resume();
  await page.click('#resume-continue');
  await waitForCounter(page, '3 / 4');
  const box = await page.locator('#page').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [1000, 667]);

  // Left-to-right binding puts the lower page on the left.
  await page.evaluate(() => localStorage.setItem('bindMode', 'ltr'));
  await invoke('save_position', { anchor: book('long.cbz'), page: 4 });
  await invoke('open_archive', { path: book('long.cbz'), reset: false });
  await resume();
  await page.click('#resume-continue');
  await waitForCounter(page, '5-6 / 120');
  assertColour(await pixelAt(page, 250, 434), pageColour(0, 4), 'left in ltr');

  // Markup in a file name stays text.
  const odd = book('<img src=x onerror=window.pwned=1>.cbz');
  await invoke('open_archive', { path: odd, reset: false });
  await invoke('save_position', { anchor: odd, page: 0 });
  await resume();
  assert.equal(await page.locator('#resume-name').textContent(), '<img src=x onerror=window.pwned=1>.cbz');
  await page.click('#resume-continue');
  await waitForCounter(page, '1 / 2');
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await waitForTitle(testApi, 'Korvelanth - <img src=x onerror=window.pwned=1>.cbz');

  // A book opened while the history is still on its way is not covered by
  // the question about the last book.
  const historyHeld = deferred();
  await page.route('**/ipc/get_history', async (route) => {
    await historyHeld.promise;
    await route.continue();
  });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン 1'));
  await testApi('answers', { open_file: [book('mixed.cbz')] });
  await page.click('#open-btn');
  await waitForCounter(page, '3 / 4');
  const historyAnswered = page.waitForEvent('requestfinished', (r) => r.url().includes('/ipc/get_history'));
  historyHeld.resolve();
  await historyAnswered;
  await pageTasksRun(page);
  assert.equal(await visible(page, 'resume-dialog'), false, 'no question over the opened book');
  await page.unroute('**/ipc/get_history');
  await s.close();
}

// A folder with subfolders asks whether to read them too; the answer decides
// what opens. A prefetch of an earlier book answered once the next book
// asked for the same page is neither shown nor kept.
async function folderQuestionAndStalePrefetch(session) {
  const s = await session('folder');
  const { page, testApi, ipc } = s;
  await page.goto(s.url);
  await page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン 1'));
  const questions = async () => (await testApi('calls')).filter((c) => c.facility === 'ask');
  const folderOpens = () => ipc.filter((c) => c.name === 'open_folder').map((c) => c.args.recursive);

  for (const [answer, pages] of [
    [true, '1 / 5'],
    [false, '1 / 2'],
  ]) {
    await testApi('answers', { ask: [answer] });
    await testApi('event', { type: 'drop', paths: [book('nested')], position: { x: 1, y: 1 } });
    await waitForCounter(page, pages);
    assert.deepEqual((await questions()).at(-1).args, {
      message: 'このフォルダには下層フォルダがあります。中の画像も読み込みますか？',
      title: 'Korvelanth',
      kind: 'info',
    });
    assert.equal(folderOpens().at(-1), answer);
  }
  assert.equal((await questions()).length, 2);
  // A folder without subfolders opens without the question.
  await testApi('event', { type: 'drop', paths: [book('nested/sub')], position: { x: 1, y: 1 } });
  await waitForCounter(page, '1 / 3');
  assert.equal((await questions()).length, 2);
  assert.equal(folderOpens().at(-1), false);

  // long.cbz's prefetch of page 2 is answered, but the answer is held until
  // mixed.cbz, resumed at page 2, has asked for its own page 2; then the late
  // one arrives first.
  await s.invoke('save_position', { anchor: book('mixed.cbz'), page: 1 });
  const staleHeld = deferred();
  let staleRequest = null;
  const staleAnswered = deferred();
  const newRequest = deferred();
  const staleDone = deferred();
  await page.route('**/ipc/get_page', async (route) => {
    if (JSON.parse(route.request().postData()).index !== 1) return route.continue();
    if (staleRequest === null) {
      // The host answers for long.cbz now; the answer arrives late.
      staleRequest = route.request();
      const response = await route.fetch();
      staleAnswered.resolve();
      await staleHeld.promise;
      return route.fulfill({ response });
    }
    newRequest.resolve();
    await staleDone.promise;
    return route.continue();
  });
  await testApi('event', { type: 'drop', paths: [book('long.cbz')], position: { x: 1, y: 1 } });
  await waitForCounter(page, '1 / 120');
  await staleAnswered.promise;
  await testApi('event', { type: 'drop', paths: [book('mixed.cbz')], position: { x: 1, y: 1 } });
  await newRequest.promise;
  const staleFinished = page.waitForEvent('requestfinished', (r) => r === staleRequest);
  staleHeld.resolve();
  await staleFinished;
  // The page handles the late reply before its own arrives.
  await pageTasksRun(page);
  staleDone.resolve();
  await waitForCounter(page, '2 / 4');
  assertColour(await pixelAt(page, 500, 434), pageColour(2, 1), 'page 2 of the later book');
  await page.unroute('**/ipc/get_page');
  await s.close();
}

// Two PDF opens that overlap: the one begun later wins whole, its title,
// page count, document and pages, whichever reply of the earlier one is held
// back until the later one has opened: its file's bytes (its document loads
// last), or its history once its document has loaded (the later document
// replaces it before it is installed). The page records which PDF workers
// end: the earlier open's, never the later's.
async function overlappingPdfOpens(session) {
  const cases = [
    ['the bytes', 'read_file_bytes', false],
    ['the history', 'get_history', true],
  ];
  for (const [n, [what, command, afterLoad]] of cases.entries()) {
    const s = await session(`pdf-overlap-${n + 1}`);
    const { page, testApi } = s;
    await page.addInitScript(() => {
      window.korvelanthPageTiming = true;
      window.pdfWorkersEnded = [];
      const Base = window.Worker;
      window.Worker = class extends Base {
        constructor(url, options) {
          super(url, options);
          if (String(url).includes('pdf_worker')) {
            this.pdfWorker = window.pdfWorkersEnded.length;
            window.pdfWorkersEnded.push(false);
          }
        }

        terminate() {
          if (this.pdfWorker !== undefined) window.pdfWorkersEnded[this.pdfWorker] = true;
          super.terminate();
        }
      };
    });
    const started = page.waitForEvent('requestfinished', (r) => r.url().endsWith('/ipc/get_history'));
    await page.goto(s.url);
    await started;
    await pageTasksRun(page);
    const reached = deferred();
    const release = deferred();
    let first = true;
    await page.route(`**/ipc/${command}`, async (route) => {
      if (first) {
        first = false;
        reached.resolve(route.request());
        await release.promise;
      }
      await route.continue();
    });
    const drop = (name) => testApi('event', { type: 'drop', paths: [book(name)], position: { x: 1, y: 1 } });
    await drop('book.pdf');
    const held = await reached.promise;
    if (afterLoad) await page.waitForFunction(() => performance.getEntriesByName('pdf-loaded').length === 1);
    await drop('other.pdf');
    await waitForCounter(page, '1 / 5');
    const heldDone = page.waitForEvent('requestfinished', (r) => r === held);
    release.resolve();
    await heldDone;
    await pageTasksRun(page);
    await page.waitForFunction(() => window.pdfWorkersEnded.includes(true));
    assert.deepEqual(await page.evaluate(() => window.pdfWorkersEnded), [true, false], `${what}: the PDF workers ended`);
    // A page turn draws from the loaded document, after whatever the earlier
    // open asked of it.
    await page.keyboard.press('ArrowRight');
    await waitForCounter(page, '2 / 5');
    assertColour(await pixelAt(page, 500, 434), pageColour(0, 1), `${what}: page 2 of the later PDF`, 12);
    await waitForTitle(testApi, 'Korvelanth - other.pdf');
    await page.unroute(`**/ipc/${command}`);
    await s.close();
  }
}

// A launch path opens at once, without the resume dialog.
async function launchPath(session) {
  const s = await session('launch', { hostArgs: [book('mixed.cbz')] });
  await s.page.goto(s.url);
  await waitForCounter(s.page, '1 / 4');
  assert.equal(await visible(s.page, 'resume-dialog'), false);
  assert.equal(s.ipc.some((c) => c.name === 'get_history'), false);
  await s.close();
}

// Before the page's scripts run, a recorder notes in every animation frame
// (each ahead of a paint) whether the start screen and a page are shown.
function recordFrames() {
  window.__frames = [];
  const record = () => {
    const hint = document.getElementById('hint');
    const shown = document.getElementById('page');
    window.__frames.push({
      hint: hint !== null && hint.getClientRects().length > 0,
      page: shown !== null && shown.classList.contains('loaded'),
    });
    requestAnimationFrame(record);
  };
  requestAnimationFrame(record);
}

// The start screen shows only once no book comes from the launch path: never
// before a launch book's first page, and after a launch path that fails to
// open or an empty one.
async function startScreenOnlyWithoutBook(session) {
  const cases = [
    { what: 'a launch book', args: [book('mixed.cbz')], opens: true },
    { what: 'a launch path that does not open', args: [book('missing.cbz')], opens: false },
    { what: 'no launch path', args: [], opens: false },
  ];
  for (const [i, { what, args, opens }] of cases.entries()) {
    const s = await session(`start-screen-${i}`, { hostArgs: args });
    const { page, testApi } = s;
    await page.addInitScript(recordFrames);
    await page.goto(s.url);
    if (opens) {
      await waitForCounter(page, '1 / 4');
      await page.waitForFunction(() => window.__frames.some((f) => f.page));
      const frames = await page.evaluate(() => window.__frames);
      const first = frames.findIndex((f) => f.page);
      assert.ok(first > 0, `${what}: frames before the page`);
      const withHint = frames.filter((f) => f.hint).length;
      assert.equal(withHint, 0, `${what}: the start screen in ${withHint} of ${frames.length} frames`);
    } else {
      await page.waitForFunction(() => window.__frames.some((f) => f.hint));
      assert.equal(await visible(page, 'hint'), true, what);
    }
    if (args.length > 0 && !opens) {
      await waitUntil(async () => (await messages(testApi)).length > 0, `${what}: the failure message`);
      assert.match((await messages(testApi))[0], /^開けませんでした: /);
    }
    await page.screenshot({ path: join(shots, `start-screen-${i}.png`) });
    await s.close();
  }
}

// The page names the program's icon, which the host serves as an image, and
// loading the page asks for nothing that is missing and logs no error.
async function programIcon(session) {
  const s = await session('icon');
  const { page } = s;
  const logged = [];
  page.on('console', (message) => {
    if (message.type() === 'error') logged.push(message.text());
  });
  const missing = [];
  page.on('response', (response) => {
    if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`);
  });
  // The browser's own request for the page's icon; the page's requests are
  // documents, scripts, styles, images and fetches.
  const iconFetch = page.waitForEvent('response', (response) => response.request().resourceType() === 'other');
  await page.goto(s.url);
  await page.waitForFunction(() => document.getElementById('about-version').textContent.startsWith('バージョン 1'));
  const icon = await page.$eval('link[rel="icon"]', (link) => link.href);
  const fetched = await iconFetch;
  assert.deepEqual([fetched.url(), fetched.status()], [icon, 200]);
  // The logo, as the desktop entry's icon is: a square image of the type the
  // page names.
  const reply = await page.evaluate(async (url) => {
    const response = await fetch(url);
    const bitmap = await createImageBitmap(await response.blob());
    return { status: response.status, type: response.headers.get('Content-Type'), size: [bitmap.width, bitmap.height] };
  }, icon);
  assert.equal(reply.status, 200, `${icon} is served`);
  assert.match(reply.type, /^image\//);
  assert.equal(await page.$eval('link[rel="icon"]', (link) => link.type), reply.type);
  assert.deepEqual(reply.size, [256, 256]);
  assert.deepEqual(missing, []);
  assert.deepEqual(logged, []);
  await s.close();
}

runE2e('frontend', { binary, viewport: VIEWPORT }, async ({ session }) => {
  mkdirSync(shots, { recursive: true });
  await startScreenAndOpening(session);
  await spreadsAndResume(session);
  await overlappingPdfOpens(session);
  await pdfPagesAtTheirSize(session);
  await launchPath(session);
  await startScreenOnlyWithoutBook(session);
  await folderQuestionAndStalePrefetch(session);
  await programIcon(session);
});
