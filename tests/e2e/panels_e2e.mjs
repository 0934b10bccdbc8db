// Drives the panels in headless Chromium against the command host with the
// generated library: the shelf strip and its button, the bookmark button and
// list, the folder tree, the thumbnail grid and the navigator minimap, with
// names holding markup. Screenshots of each go to SHOTS.
//
// Usage: node panels_e2e.mjs PATH/TO/korvelanth-host FIXTURES SHOTS
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pageTasksRun, pixelAt, pixelsAt, requestsReported, runE2e, waitUntil } from './harness.mjs';

const [binary, fixtures, shots] = process.argv.slice(2);
const library = join(fixtures, 'library');
const book = (name) => join(library, name);
const MARKUP = '<img src=x onerror=window.pwned=1>.cbz';
const VIEWPORT = { width: 1000, height: 834 };
// Longer than the pause after which the page takes a burst of turns as ended.
const BURST_ENDED_MS = 150;

async function start(s) {
  await s.page.goto(s.url);
  await s.page.waitForFunction(() =>
    document.getElementById('about-version').textContent.startsWith('バージョン 1'),
  );
}

async function drop(s, path, counterText) {
  await s.testApi('event', { type: 'drop', paths: [path], position: { x: 1, y: 1 } });
  await waitForCounter(s.page, counterText);
}

// After a reload the earlier page's wait for events may still take the next
// one, so books are opened by the file dialog there.
async function openByDialog(s, path, counterText) {
  await s.testApi('answers', { open_file: [path] });
  await s.page.click('#open-btn');
  await waitForCounter(s.page, counterText);
}

async function waitForCounter(page, text) {
  await page.waitForFunction((t) => document.getElementById('counter').textContent === t, text);
}

// Buttons of the bottom bar take clicks only while the bar shows, which the
// pointer's moves decide; the element's own click is what the tests mean.
const press = (page, selector) => page.evaluate((sel) => document.querySelector(sel).click(), selector);

// The seek bar moved to page `index`, as `press` clicks: by the element's own event.
const seekTo = (page, index) =>
  page.evaluate((i) => {
    const seek = document.getElementById('seek');
    seek.value = String(i);
    seek.dispatchEvent(new Event('input'));
  }, index);

// A Ctrl+wheel turn over the grid, up for a positive step.
async function wheelThumbSize(page, step) {
  const area = await page.locator('#grid-scroll').boundingBox();
  await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, step > 0 ? -100 : 100);
  await page.keyboard.up('Control');
}

const texts = (page, selector) =>
  page.evaluate((sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent), selector);

const isHidden = (page, id) => page.evaluate((i) => document.getElementById(i).classList.contains('hidden'), id);

// Polls `check`, which reads the page, until it holds.
const until = (_page, check, what) => waitUntil(check, what);

const opens = (s) => s.ipc.filter((c) => c.name.startsWith('open_')).length;

async function shelfStrip(s, gone) {
  const { page } = s;
  // Nothing open: the empty shelf and a disabled add button.
  await press(page, '#shelf-btn');
  await page.waitForSelector('#shelf-scroll .shelf-empty');
  assert.equal(
    await page.locator('.shelf-empty').textContent(),
    '本棚は空です。読みたい本を開いて「この本を追加」を押すと、ここに並びます。',
  );
  assert.equal(await page.locator('#shelf-add-btn').isDisabled(), true);
  assert.equal(await page.locator('#shelf-add-btn').textContent(), 'この本を追加');
  assert.equal(await page.evaluate(() => document.getElementById('bar').classList.contains('show')), true);

  // Each book added from the strip's button, covered with its current page.
  for (const [path, counterText] of [
    [gone, '1 / 20'],
    [book(MARKUP), '1 / 2'],
    [book('book.cbz'), '1 / 20'],
  ]) {
    await drop(s, path, counterText);
    await until(page, async () => !(await page.locator('#shelf-add-btn').isDisabled()), 'the add button');
    await press(page, '#shelf-add-btn');
    await until(page, async () => (await page.locator('#shelf-add-btn').textContent()) === 'この本を本棚から外す', 'the remove text');
  }
  assert.equal(await page.evaluate(() => document.getElementById('shelf-add-btn').classList.contains('remove')), true);
  // The button may still read "remove" from the previous book until its own answer
  // comes, so the last add is seen on the strip.
  await until(page, async () => (await texts(page, '.shelf-name')).length === 3, 'the third book on the strip');
  // Books added within one second keep the order of their adding.
  assert.deepEqual((await texts(page, '.shelf-name')).sort(), [MARKUP, 'book.cbz', 'gone.cbz']);
  assert.deepEqual(
    s.ipc.filter((c) => c.name === 'add_to_shelf').map((c) => c.args),
    [
      { anchor: gone, page: 0, thumb: null },
      { anchor: book(MARKUP), page: 0, thumb: null },
      { anchor: book('book.cbz'), page: 0, thumb: null },
    ],
  );

  // A missing book: dimmed, its tooltip says so, and a click opens nothing.
  rmSync(gone);
  await press(page, '#shelf-close');
  assert.equal(await isHidden(page, 'shelf'), true);
  await press(page, '#shelf-btn');
  await page.waitForSelector('.shelf-item.broken');
  assert.equal(await page.locator('.shelf-item.broken').getAttribute('title'), `${gone}（見つかりません）`);
  await page.locator('.shelf-item').first().hover();
  await page.screenshot({ path: join(shots, 'shelf.png') });
  const before = opens(s);
  await press(page, '.shelf-item.broken');
  // An open the click had started would have been reported by now.
  await requestsReported(page);
  assert.equal(opens(s), before);
  assert.equal(await isHidden(page, 'shelf'), false);

  // The ✕ of the open book takes it off and turns the button back.
  await press(page, `.shelf-item[title="${book('book.cbz')}"] .shelf-remove`);
  await until(page, async () => (await texts(page, '.shelf-name')).length === 2, 'the removal');
  await until(page, async () => (await page.locator('#shelf-add-btn').textContent()) === 'この本を追加', 'the add text');
  assert.equal(await isHidden(page, 'shelf'), false);

  // A click on a book closes the strip and opens it.
  await press(page, '.shelf-item:not(.broken)');
  await waitForCounter(page, '1 / 2');
  assert.equal(await isHidden(page, 'shelf'), true);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
}

async function bookmarks(s, gone) {
  const { page } = s;
  const marked = () => page.evaluate(() => document.getElementById('bookmark-btn').classList.contains('marked'));
  const cellNames = () => texts(page, '#bookmarks-scroll .bm-name');

  // Page 12 marked; page 13 not; page 12 again is.
  await drop(s, book('book.cbz'), '1 / 20');
  await seekTo(page, 11);
  await waitForCounter(page, '12 / 20');
  assert.equal(await marked(), false);
  await press(page, '#bookmark-btn');
  await until(page, marked, 'the mark');
  assert.equal(await page.locator('#bookmark-btn').getAttribute('title'), 'このページのしおりを外すのだ (B)');
  // The counter moves at once; the button follows once the page is shown.
  await seekTo(page, 12);
  await waitForCounter(page, '13 / 20');
  await until(page, async () => !(await marked()), 'the button of page 13');
  assert.equal(await page.locator('#bookmark-btn').getAttribute('title'), 'このページにしおりを挟むのだ (B)');
  await seekTo(page, 11);
  await waitForCounter(page, '12 / 20');
  await until(page, marked, 'the button of page 12');

  // The "file" scope lists this book's bookmarks, "all" every book's, with the
  // missing book outlined and offered for the bulk delete.
  await page.keyboard.press('Control+b');
  await until(page, async () => (await cellNames()).length === 1, 'the file scope');
  assert.deepEqual(await cellNames(), ['book.cbz\u300012ページ']);
  assert.equal(await isHidden(page, 'bm-clear-broken'), true);
  await press(page, '#bm-scope-all');
  await until(page, async () => (await cellNames()).length === 4, 'the all scope');
  assert.deepEqual(await cellNames(), [
    'other.cbz\u30004ページ',
    `${MARKUP}\u30001ページ`,
    'gone.cbz\u30001ページ',
    'book.cbz\u300012ページ',
  ]);
  assert.deepEqual(await texts(page, '.bm-cell.broken .bm-warn'), ['見つかりません']);
  assert.equal(await page.evaluate(() => document.getElementById('bm-scope-all').classList.contains('active')), true);
  assert.equal(await page.evaluate(() => document.getElementById('bm-scope-file').classList.contains('active')), false);
  assert.equal(await isHidden(page, 'bm-clear-broken'), false);
  await page.screenshot({ path: join(shots, 'bookmarks.png') });

  // A missing book's thumbnail does nothing.
  const before = opens(s);
  await press(page, '.bm-cell.broken img');
  await requestsReported(page);
  assert.equal(opens(s), before);
  assert.equal(await isHidden(page, 'bookmarks'), false);

  // The bulk delete leaves only existing books.
  await press(page, '#bm-clear-broken');
  await until(page, async () => (await cellNames()).length === 3, 'the bulk delete');
  assert.equal(await isHidden(page, 'bm-clear-broken'), true);
  assert.equal(await page.locator('.bm-cell.broken').count(), 0);

  // Toggling with the panel open refreshes the list; a delete button too.
  await press(page, '#bookmark-btn');
  await until(page, async () => (await cellNames()).length === 2, 'the list after unmarking');
  assert.equal(await marked(), false);
  await press(page, '.bm-cell:nth-child(2) .bm-delete');
  await until(page, async () => (await cellNames()).length === 1, 'the deletion');

  // Another book's bookmark opens that book at its page and closes the panel.
  await press(page, '.bm-cell img');
  await waitForCounter(page, '4 / 6');
  assert.equal(await isHidden(page, 'bookmarks'), true);
  await until(page, marked, 'the mark of the other book');
  assert.equal(await page.evaluate(() => window.pwned), undefined);
}

async function shelfAndBookmarks({ work, session }) {
  const gone = join(work, 'gone.cbz');
  copyFileSync(book('book.cbz'), gone);
  const s = await session('records');
  // Bookmarks made before the page starts, one of a book that will go missing.
  await s.invoke('open_archive', { path: book('other.cbz'), reset: false });
  await s.invoke('add_bookmark', { anchor: book('other.cbz'), page: 3 });
  await s.invoke('open_archive', { path: book(MARKUP), reset: false });
  await s.invoke('add_bookmark', { anchor: book(MARKUP), page: 0 });
  await s.invoke('open_archive', { path: gone, reset: false });
  await s.invoke('add_bookmark', { anchor: gone, page: 0 });
  await start(s);

  // Nothing open: the "file" scope lists every bookmark.
  await s.page.keyboard.press('Control+b');
  await until(s.page, async () => (await texts(s.page, '.bm-name')).length === 3, 'every bookmark');
  await press(s.page, '#bookmarks-close');
  assert.equal(await isHidden(s.page, 'bookmarks'), true);

  await shelfStrip(s, gone);
  await bookmarks(s, gone);
  await s.close();
}

async function folderTree({ work, session }) {
  const s = await session('tree');
  const { page } = s;
  await start(s);
  const rows = () => texts(page, '#tree-scroll > .tree-node > .tree-row .tree-name');
  const current = () => texts(page, '.tree-row.current .tree-name');
  const rootLabel = () => page.locator('#tree-root-path').textContent();

  await press(page, '#tree-toggle-btn');
  assert.equal(await isHidden(page, 'tree-panel'), false);
  assert.deepEqual(await texts(page, '#tree-sortbar button'), ['名前▲', '更新日', '種類', 'サイズ']);

  // Rooted at the book's folder with the book highlighted, volumes in number order.
  await drop(s, join(library, 'series', 'vol2.cbz'), '1 / 2');
  await until(page, async () => (await rows()).length === 3, 'the series rows');
  assert.deepEqual(await rows(), ['vol1.cbz', 'vol2.cbz', 'vol10.cbz']);
  assert.deepEqual(await current(), ['vol2.cbz']);
  assert.equal(await rootLabel(), join(library, 'series'));
  assert.equal(await page.locator('#tree-root-path').getAttribute('title'), join(library, 'series'));

  // Up: the library, folders first; the highlight shows once series is expanded.
  await press(page, '#tree-up-btn');
  await until(page, async () => (await rootLabel()) === library && (await rows()).length === 9, 'the library');
  const libraryRows = ['empty folder', 'series', MARKUP, 'book.cbz', 'data.bin', 'long.cbz', 'notes.txt', 'other.cbz', 'tall.cbz'];
  assert.deepEqual(await rows(), libraryRows);
  assert.deepEqual(await current(), []);
  assert.deepEqual(await texts(page, '#tree-scroll > .tree-node > .tree-row .tree-toggle'), ['▶', '▶', '', '', '', '', '', '', '']);
  assert.deepEqual(await texts(page, '#tree-scroll > .tree-node > .tree-row .tree-icon'), ['📁', '📁', '🗜️', '🗜️', '📄', '🗜️', '📄', '🗜️', '🗜️']);
  await page.locator('.tree-row', { hasText: 'series' }).click();
  await until(page, async () => (await current()).length === 1, 'the expanded series');
  assert.deepEqual(await texts(page, '.tree-children .tree-name'), ['vol1.cbz', 'vol2.cbz', 'vol10.cbz']);
  assert.equal(await page.locator('.tree-row', { hasText: 'series' }).locator('.tree-toggle').textContent(), '▼');
  await page.screenshot({ path: join(shots, 'tree.png') });

  // Sorting: the kind key, then its descending order, folders first throughout.
  await page.click('#tree-sortbar [data-sort="kind"]');
  assert.deepEqual(await texts(page, '#tree-sortbar button'), ['名前', '更新日', '種類▲', 'サイズ']);
  assert.deepEqual(await rows(), ['empty folder', 'series', MARKUP, 'book.cbz', 'long.cbz', 'other.cbz', 'tall.cbz', 'data.bin', 'notes.txt']);
  await page.click('#tree-sortbar [data-sort="kind"]');
  assert.deepEqual(await texts(page, '#tree-sortbar button'), ['名前', '更新日', '種類▼', 'サイズ']);
  assert.deepEqual(await rows(), ['series', 'empty folder', 'notes.txt', 'data.bin', 'tall.cbz', 'other.cbz', 'long.cbz', 'book.cbz', MARKUP]);
  assert.deepEqual(
    await page.evaluate(() => [localStorage.getItem('treeSortKey'), localStorage.getItem('treeSortAsc')]),
    ['kind', 'false'],
  );

  // A row of another kind does nothing; a book's row opens it and re-roots.
  const before = opens(s);
  await page.locator('.tree-row', { hasText: 'data.bin' }).click();
  await requestsReported(page);
  assert.equal(opens(s), before);
  await page.locator('.tree-row', { hasText: MARKUP }).click();
  await waitForCounter(page, '1 / 2');
  await until(page, async () => (await current()).join() === MARKUP, 'the new highlight');
  assert.equal(await page.evaluate(() => window.pwned), undefined);

  // A folder expanded under one root is expanded again after re-rooting
  // elsewhere and back.
  await drop(s, join(library, 'series', 'vol1.cbz'), '1 / 2');
  await until(page, async () => (await rootLabel()) === join(library, 'series'), 'the series root');
  await press(page, '#tree-up-btn');
  await until(page, async () => (await rootLabel()) === library, 'the library again');
  await until(page, async () => (await current()).join() === 'vol1.cbz', 'the kept expansion');

  // Up to the top, where the up button is disabled.
  for (let i = 0; i < 40 && !(await page.locator('#tree-up-btn').isDisabled()); i += 1) {
    const root = await rootLabel();
    await press(page, '#tree-up-btn');
    await until(page, async () => (await rootLabel()) !== root || (await page.locator('#tree-up-btn').isDisabled()), 'the next root');
  }
  assert.equal(await rootLabel(), '/');

  // The sort survives a restart.
  await page.reload();
  await start(s);
  assert.deepEqual(await texts(page, '#tree-sortbar button'), ['名前', '更新日', '種類▼', 'サイズ']);
  await s.close();
}

async function thumbnailGrid({ work, session }) {
  const s = await session('grid');
  const { page } = s;
  await s.invoke('save_position', { anchor: book('long.cbz'), page: 499 });
  await start(s);

  // No book: the grid stays closed.
  await press(page, '#grid-btn');
  assert.equal(await isHidden(page, 'grid'), true);

  // Thumbnail requests wait here until the test lets them go. While it holds
  // them all, nothing of the grid changes under its checks; otherwise it lets
  // each batch go once a probe has shown that the page sends no more, so all
  // the loads the page runs at once are held at once.
  let running = 0;
  let most = 0;
  const requested = [];
  let holdAll = true;
  let held = [];
  let releasing = false;
  let releaseError = null;
  async function releaseBatches() {
    releasing = true;
    try {
      while (!holdAll && held.length > 0) {
        await requestsReported(page);
        if (holdAll) break;
        const batch = held;
        held = [];
        for (const go of batch) go();
      }
    } catch (error) {
      releaseError = error;
    }
    releasing = false;
  }
  const letBatchesGo = () => {
    if (!holdAll && !releasing) releaseBatches();
  };
  const hold = (all) => {
    holdAll = all;
    letBatchesGo();
  };
  let answered = 0;
  page.on('requestfinished', (r) => {
    if (r.url().endsWith('/ipc/get_thumbnail')) answered += 1;
  });
  await page.route('**/ipc/get_thumbnail', async (route) => {
    requested.push(JSON.parse(route.request().postData()).index);
    running += 1;
    most = Math.max(most, running);
    await new Promise((go) => {
      held.push(go);
      letBatchesGo();
    });
    running -= 1;
    await route.continue();
  });

  // Page 500 of 800: its cell in the middle, only cells near it load.
  await drop(s, book('long.cbz'), '500 / 800');
  await press(page, '#grid-btn');
  assert.equal(await isHidden(page, 'grid'), false);
  // Only the rows near the view have cells.
  const created = await page.locator('#grid-scroll .cell').count();
  assert.ok(created > 20 && created < 200, `${created} cells of 800`);
  const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await frames();
  const offCentre = async () => {
    const area = await page.locator('#grid-scroll').boundingBox();
    const cell = await page.locator('.cell.current').boundingBox();
    return cell.y + cell.height / 2 - (area.y + area.height / 2);
  };
  // Before any thumbnail has arrived: centred, and four loads under way.
  assert.ok(Math.abs(await offCentre()) < 2, `the current cell is centred at first: ${await offCentre()}`);
  await until(page, () => running >= 4, 'four loads at once');
  await requestsReported(page);
  hold(false);
  await page.waitForSelector('.cell.current img');
  // Loaded: every cell in view has its thumbnail, no load runs, and the
  // grid stays as it is from one check to the next.
  const viewLoaded = () =>
    page.evaluate(() => {
      const area = document.getElementById('grid-scroll').getBoundingClientRect();
      return [...document.querySelectorAll('#grid-scroll .cell')].every((cell) => {
        const box = cell.getBoundingClientRect();
        return box.bottom <= area.top || box.top >= area.bottom || !cell.classList.contains('loading');
      });
    });
  let lastOffset = null;
  await until(
    page,
    async () => {
      await frames();
      const offset = running === 0 && held.length === 0 && (await viewLoaded()) ? await offCentre() : null;
      const still = offset !== null && offset === lastOffset;
      lastOffset = offset;
      return still && requested.length > 8;
    },
    'the visible thumbnails',
  );
  assert.equal(await page.locator('.cell.current .no').textContent(), '500');
  assert.ok(requested.every((i) => i > 440 && i < 560), `loads near page 500 only: ${requested}`);
  // The cells in view were asked for before those beside the view.
  const inView = await page.evaluate(() => {
    const area = document.getElementById('grid-scroll').getBoundingClientRect();
    return [...document.querySelectorAll('#grid-scroll .cell')]
      .filter((cell) => {
        const box = cell.getBoundingClientRect();
        return box.bottom > area.top && box.top < area.bottom;
      })
      .map((cell) => Number(cell.dataset.idx));
  });
  assert.ok(requested.length > inView.length, `${requested.length} loads, ${inView.length} cells in view`);
  assert.deepEqual(
    [...requested.slice(0, inView.length)].sort((a, b) => a - b),
    [...inView].sort((a, b) => a - b),
    'the cells in view first',
  );
  assert.equal(new Set(requested).size, requested.length, 'each cell loads once');
  assert.ok(most <= 4, `at most four loads at once, saw ${most}`);
  assert.equal(most, 4);
  await page.screenshot({ path: join(shots, 'grid.png') });
  assert.ok(Math.abs(await offCentre()) < 2, `the current cell is centred: ${await offCentre()}`);

  // The size steps stay within the slider's range.
  const thumb = () => page.evaluate(() => document.getElementById('grid-scroll').style.getPropertyValue('--thumb'));
  for (const [start, step, expected] of [
    [310, 10, '320px'],
    [320, 10, '320px'],
    [100, -10, '100px'],
    [160, -10, '150px'],
  ]) {
    await page.evaluate((v) => {
      document.getElementById('thumb-size').value = String(v);
      document.getElementById('grid-scroll').style.removeProperty('--thumb');
    }, start);
    await wheelThumbSize(page, step);
    await until(page, async () => (await thumb()) !== '', 'the size step');
    assert.equal(await thumb(), expected, `${start} stepped by ${step}`);
  }

  // Closing with loads queued (at 100 px some seventy cells are near the
  // view): no request follows once the queue drains.
  await press(page, '#grid-close');
  await page.evaluate(() => {
    document.getElementById('thumb-size').value = '100';
  });
  hold(true);
  await press(page, '#grid-btn');
  await until(page, async () => running > 0, 'loads to start');
  await press(page, '#grid-close');
  const atClose = requested.length;
  // Requests sent just before the close may still be on their way here; the
  // four running loads are the most that can be.
  await requestsReported(page);
  const sent = requested.length;
  assert.ok(sent - atClose <= 4, `${sent - atClose} requests after the close`);
  // The running loads end; a queued load that went on would ask next.
  hold(false);
  await until(page, () => answered === requested.length, 'the running loads');
  await pageTasksRun(page);
  await requestsReported(page);
  assert.equal(requested.length, sent);
  assert.equal(await page.locator('#grid-scroll .cell').count(), 0);

  // A click on a cell's number goes to its page and closes the grid; the
  // thumbnails wait, so that no cell moves under the pointer.
  hold(true);
  await press(page, '#grid-btn');
  await page.locator('.cell[data-idx="503"] .no').click();
  await waitForCounter(page, '504 / 800');
  assert.equal(await isHidden(page, 'grid'), true);
  hold(false);

  // Opening another book closes the grid.
  await press(page, '#grid-btn');
  await drop(s, book('other.cbz'), '1 / 6');
  assert.equal(await isHidden(page, 'grid'), true);
  await until(page, () => held.length === 0 && !releasing, 'the last thumbnail requests');
  assert.equal(releaseError, null);
  await page.unrouteAll({ behavior: 'wait' });
  await s.close();
}

async function minimap({ work, session }) {
  const s = await session('minimap');
  const { page } = s;
  await start(s);
  await page.evaluate(() => localStorage.setItem('fitMode', 'width'));
  await page.reload();
  await start(s);
  const translate = () => page.evaluate(() => document.getElementById('page').style.transform);
  const thumbnails = () => s.ipc.filter((c) => c.name === 'get_thumbnail').map((c) => c.args.index);

  // A 200 × 1200 page fitted to the width is six times the viewer's height.
  await openByDialog(s, book('tall.cbz'), '1 / 3');
  await page.waitForFunction(() => document.getElementById('nav-thumb').src.startsWith('blob:'));
  await page.waitForFunction(() => document.getElementById('nav-thumb').complete);
  assert.equal(await isHidden(page, 'navigator-panel'), false);
  assert.equal(await isHidden(page, 'navigator'), false);
  assert.equal(await page.locator('#zoom-reset-btn').textContent(), '拡大率をリセット（100%）');
  const box = await page.locator('#navigator').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [45, 270]);
  await page.screenshot({ path: join(shots, 'minimap.png') });

  // A press on the top-left corner pans to the top; on the centre, centres.
  // Display 1000 × 6000 in a 1000 × 800 viewer: the pan runs ±2600.
  await page.mouse.click(box.x, box.y);
  assert.equal(await translate(), 'translate(0px, 2600px)');
  const rect = await page.locator('#nav-viewport').boundingBox();
  assert.ok(Math.abs(rect.y - box.y) < 1.5, 'the rectangle at the top');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await translate(), 'translate(0px, 0px)');

  // A drag follows the pointer, also outside the box.
  await page.mouse.move(box.x + 10, box.y + 5);
  await page.mouse.down();
  await page.mouse.move(box.x + 10, box.y + box.height + 80);
  await page.mouse.up();
  assert.equal(await translate(), 'translate(0px, -2600px)');
  assert.deepEqual(thumbnails(), [0]);

  // The next page rebuilds the minimap from its own thumbnail.
  await seekTo(page, 1);
  await waitForCounter(page, '2 / 3');
  await until(page, async () => thumbnails().length === 2, 'the next minimap');
  assert.deepEqual(thumbnails(), [0, 1]);

  // The hide button makes the panel see-through while it is held.
  const peek = () => page.evaluate(() => document.getElementById('navigator-panel').classList.contains('peek'));
  const hide = await page.locator('#nav-hide-btn').boundingBox();
  await page.mouse.move(hide.x + 5, hide.y + 5);
  await page.mouse.down();
  assert.equal(await peek(), true);
  await page.mouse.move(200, 200);
  await page.mouse.up();
  assert.equal(await peek(), false);

  // The fit button returns to "contain", where nothing needs the panel.
  await page.click('#nav-fit-btn');
  await until(page, () => isHidden(page, 'navigator-panel'), 'the hidden panel');
  assert.equal(await page.evaluate(() => localStorage.getItem('fitMode')), 'contain');
  await s.close();
}

// The boxes of the cells numbered `first` to `last`, their thumbnail squares
// and images, and how far the current cell's middle is from the grid's.
const gridLayout = (page, first, last) =>
  page.evaluate(
    ([from, to]) => {
      const area = document.getElementById('grid-scroll');
      const round = (element) => {
        if (element === null) return null;
        const { x, y, width, height } = element.getBoundingClientRect();
        return [x, y, width, height].map((v) => Math.round(v * 10) / 10);
      };
      const cells = [...area.querySelectorAll('.cell')].filter((c) => Number(c.dataset.idx) >= from && Number(c.dataset.idx) <= to);
      const areaBox = area.getBoundingClientRect();
      const current = area.querySelector('.cell.current').getBoundingClientRect();
      return {
        cells: cells.map(round),
        squares: cells.map((c) => round(c.querySelector('.thumb'))),
        images: cells.map((c) => round(c.querySelector('img'))),
        fits: cells.map((c) => c.querySelector('img') && getComputedStyle(c.querySelector('img')).objectFit),
        loading: cells.filter((c) => c.classList.contains('loading')).length,
        scrollTop: area.scrollTop,
        offCentre: current.y + current.height / 2 - (areaBox.y + areaBox.height / 2),
      };
    },
    [first, last],
  );

// A cell has its final size before its thumbnail comes: nothing in the grid
// moves as the thumbnails load, and the current cell stays in the middle.
async function gridKeepsItsLayout({ session }) {
  const s = await session('grid-layout');
  const { page } = s;
  await s.invoke('save_position', { anchor: book('long.cbz'), page: 499 });
  await start(s);
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await page.route('**/ipc/get_thumbnail', async (route) => {
    await held;
    await route.continue();
  });
  await drop(s, book('long.cbz'), '500 / 800');
  await page.keyboard.press('a');
  await page.waitForSelector('#grid:not(.hidden) .cell.current');
  await until(page, async () => (await gridLayout(page, 0, 0)).scrollTop > 0, 'the grid scrolled to the current cell');

  // Cells 470 to 530 cover the view and some way around it.
  const before = await gridLayout(page, 470, 530);
  assert.equal(before.loading, 61, 'no thumbnail has arrived yet');
  assert.ok(Math.abs(before.offCentre) < 2, `the current cell is centred while loading: ${before.offCentre}`);

  release();
  await until(page, async () => (await gridLayout(page, 490, 510)).loading === 0, 'the thumbnails around the current cell');
  const after = await gridLayout(page, 470, 530);
  assert.deepEqual(after.cells, before.cells, 'the cells keep their boxes');
  assert.equal(after.scrollTop, before.scrollTop, 'the grid stays where it was');
  assert.ok(Math.abs(after.offCentre) < 2, `the current cell is centred once loaded: ${after.offCentre}`);
  // The thumbnail's place is a square as wide as the cell's inside, there
  // from the start; each image fills it and is fitted into it.
  assert.deepEqual(after.squares, before.squares, 'the squares keep their boxes');
  before.squares.forEach(([x, y, width, height], i) => {
    assert.equal(width, height, `the square of cell ${470 + i} at ${x}, ${y}`);
    assert.equal(width, before.cells[i][2] - 12, `the square of cell ${470 + i} is as wide as the cell`);
  });
  after.images.forEach((image, i) => {
    if (image === null) return;
    assert.deepEqual(image, after.squares[i], `the image of cell ${470 + i} covers its square`);
    assert.equal(after.fits[i], 'contain');
  });
  await page.screenshot({ path: join(shots, 'grid-loaded.png') });
  await s.close();
}

// A page the core makes no thumbnail for keeps its number, is logged, and is
// not asked for again when its cell is made anew after a scroll.
async function gridFailedThumbnail({ session }) {
  const s = await session('grid-failed');
  const { page } = s;
  await start(s);
  const logged = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && m.text().startsWith('サムネ生成失敗:')) logged.push(m.text());
  });
  let asked = 0;
  await page.route('**/ipc/get_thumbnail', async (route) => {
    if (JSON.parse(route.request().postData()).index !== 2) return route.continue();
    asked += 1;
    return route.fulfill({ status: 500, contentType: 'text/plain', body: '画像デコード失敗: test' });
  });
  await drop(s, book('long.cbz'), '1 / 800');
  await page.keyboard.press('a');
  const cellState = () =>
    page.evaluate(() => {
      const cell = document.querySelector('#grid-scroll .cell[data-idx="2"]');
      return cell && { loading: cell.classList.contains('loading'), image: cell.querySelector('img') !== null };
    });
  await page.waitForSelector('#grid:not(.hidden) .cell[data-idx="3"] img');
  await until(page, async () => (await cellState())?.loading === false, 'the failed cell to end its load');
  assert.deepEqual(await cellState(), { loading: false, image: false });

  // Far enough down that the first rows' cells go, then back to the top.
  const area = await page.locator('#grid-scroll').boundingBox();
  await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
  await until(
    page,
    async () => {
      await page.mouse.wheel(0, 2000);
      return (await cellState()) === null;
    },
    'the first rows to go',
  );
  await until(
    page,
    async () => {
      await page.mouse.wheel(0, -2000);
      return (await cellState()) !== null;
    },
    'the first rows to come back',
  );
  await page.waitForSelector('.cell[data-idx="3"] img');
  await requestsReported(page);
  assert.deepEqual(await cellState(), { loading: false, image: false });
  assert.equal(asked, 1, 'the failed page is asked for once');
  await until(page, () => logged.length > 0, 'the failure logged');
  assert.ok(logged[0].startsWith('サムネ生成失敗: 2'), logged[0]);
  await page.unrouteAll({ behavior: 'wait' });
  await s.close();
}

// Whether every cell in the grid's view shows its thumbnail.
const visibleThumbnailsShown = (page) =>
  page.evaluate(() => {
    const box = document.getElementById('grid-scroll').getBoundingClientRect();
    return [...document.querySelectorAll('#grid-scroll .cell')].every((cell) => {
      const r = cell.getBoundingClientRect();
      return r.bottom <= box.top || r.top >= box.bottom || cell.querySelector('img') !== null;
    });
  });

// The loads of a grid closed early hold its load slots when it opens again
// a row further down; what they bring is kept, so when those cells' turn
// comes they show it and ask for nothing again.
async function gridReopenedWhileLoading({ session }) {
  const s = await session('grid-reopened');
  const { page } = s;
  await s.invoke('save_position', { anchor: book('long.cbz'), page: 499 });
  await start(s);
  const requested = [];
  const held = new Map();
  let holding = true;
  await page.route('**/ipc/get_thumbnail', async (route) => {
    const { index } = JSON.parse(route.request().postData());
    requested.push(index);
    if (holding) await new Promise((go) => held.set(index, go));
    await route.continue();
  });

  await drop(s, book('long.cbz'), '500 / 800');
  await page.keyboard.press('a');
  await until(page, () => held.size === 4, 'the first four loads');
  const first = [...held.keys()];
  const columns = await page.evaluate(
    () => getComputedStyle(document.getElementById('grid-scroll')).gridTemplateColumns.split(' ').length,
  );
  await page.locator(`.cell[data-idx="${499 + columns}"] .no`).click();
  await waitForCounter(page, `${500 + columns} / 800`);
  await page.keyboard.press('a');
  await page.waitForSelector('#grid:not(.hidden) .cell.current');
  await requestsReported(page);
  assert.equal(held.size, 4, 'the grid opened again waits for the loads under way');

  first.forEach((index) => held.get(index)());
  await until(page, () => held.size === 8, 'the loads of the grid opened again');
  const second = [...held.keys()].slice(4);
  assert.ok(
    second.every((index) => !first.includes(index)),
    `the cells a row up wait behind those in view: ${first} then ${second}`,
  );
  holding = false;
  second.forEach((index) => held.get(index)());
  await page.waitForSelector(`.cell[data-idx="${first[0]}"] img`);
  await until(page, () => visibleThumbnailsShown(page), 'every visible thumbnail');
  await requestsReported(page);
  assert.equal(new Set(requested).size, requested.length, `each thumbnail asked for once: ${requested}`);
  assert.equal(await page.locator(`.cell[data-idx="${first[0]}"] .thumb img`).count(), 1);
  await page.unrouteAll({ behavior: 'wait' });
  await s.close();
}

const WHITE = [255, 255, 255];

// The contrast ratio of two sRGB colours, 1 (none) to 21.
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.map((c) => {
      const v = c / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// The navigator's buttons over a white page: their text stands out against
// what is behind it, and holding "hide" still shows the page through.
async function navigatorOverWhite({ session }) {
  const s = await session('navigator-white');
  const { page } = s;
  await start(s);
  await drop(s, join(fixtures, 'white.cbz'), '1 / 1');
  await page.click('#display-menu-btn');
  await page.click('#display-menu [data-fit="width"]');
  await page.click('#display-menu-btn');
  await page.waitForSelector('#display-menu', { state: 'hidden' });
  // The panel at its full size: the minimap drawn, the reset button's text set.
  await page.waitForSelector('#navigator:not(.hidden)');
  await page.waitForFunction(() => {
    const thumb = document.getElementById('nav-thumb');
    return thumb.src.startsWith('blob:') && thumb.complete && thumb.naturalWidth > 0;
  });
  await page.waitForFunction(() => document.getElementById('zoom-reset-btn').textContent.endsWith('%）'));
  await page.mouse.move(300, 300);
  const panel = await page.locator('#navigator-panel').boundingBox();
  assert.deepEqual(await pixelAt(page, panel.x - 20, panel.y + 20), WHITE, 'the page beside the panel is white');
  for (const id of ['zoom-reset-btn', 'nav-hide-btn', 'nav-fit-btn']) {
    const box = await page.locator(`#${id}`).boundingBox();
    const text = await page.$eval(`#${id}`, (b) => getComputedStyle(b).color.match(/\d+/g).slice(0, 3).map(Number));
    const behind = await pixelAt(page, box.x + 2, box.y + 2);
    const ratio = contrast(text, behind);
    assert.ok(ratio >= 4.5, `${id}: text ${text} on ${behind}, contrast ${ratio.toFixed(2)}`);
  }
  await page.screenshot({ path: join(shots, 'navigator-white.png') });

  // While "hide" is held the page shows through where the panel was.
  const reset = await page.locator('#zoom-reset-btn').boundingBox();
  const hide = await page.locator('#nav-hide-btn').boundingBox();
  await page.mouse.move(hide.x + 5, hide.y + 5);
  await page.mouse.down();
  await until(page, async () => (await pixelAt(page, reset.x + 2, reset.y + 2)).join() === WHITE.join(), 'the page through the panel');
  await page.mouse.up();
  await until(page, async () => (await pixelAt(page, reset.x + 2, reset.y + 2)).join() !== WHITE.join(), 'the backdrop again');
  await s.close();
}

// The navigator's view rectangle over pages of one colour each: white, black
// and the accent's own pale green. Across its top edge some line of it stands
// out from the page around it by a contrast of 3:1 at least, as a control's
// outline must.
async function navigatorRectOnAnyPage({ session }) {
  const s = await session('navigator-rect');
  const { page } = s;
  await start(s);
  let minimap = '';
  for (const [i, name] of ['white', 'black', 'pale'].entries()) {
    await drop(s, join(fixtures, `${name}.cbz`), '1 / 1');
    // Two steps of the zoom key make the 200 × 1200 page taller than the
    // viewer; the zoom stays for the books after it.
    if (i === 0) {
      await page.keyboard.press('+');
      await page.keyboard.press('+');
    }
    await page.waitForSelector('#navigator:not(.hidden)');
    await page.waitForFunction((before) => {
      const thumb = document.getElementById('nav-thumb');
      return thumb.src.startsWith('blob:') && thumb.src !== before && thumb.complete && thumb.naturalWidth > 0;
    }, minimap);
    minimap = await page.$eval('#nav-thumb', (thumb) => thumb.src);
    await page.mouse.move(300, 300);
    const rect = await page.locator('#nav-viewport').boundingBox();
    const box = await page.locator('#navigator').boundingBox();
    assert.ok(rect.y - box.y > 20 && rect.height < box.height - 40, `${name}: the rectangle's top edge inside the minimap`);
    const x = rect.x + rect.width / 2;
    const edge = Array.from({ length: 8 }, (_, k) => [x, rect.y - 3 + k]);
    const [inside, above, ...line] = await pixelsAt(page, [[x, rect.y + rect.height / 2], [x, rect.y - 12], ...edge]);
    assert.ok(contrast(inside, above) < 1.1, `${name}: the page ${inside} inside the rectangle, ${above} above it`);
    const best = Math.max(...line.map((colour) => contrast(colour, inside)));
    assert.ok(best >= 3, `${name}: the edge ${JSON.stringify(line)} on the page ${inside}, contrast ${best.toFixed(2)}`);
    await page.screenshot({ path: join(shots, `navigator-rect-${name}.png`) });
  }
  await s.close();
}

// Book names of every length up to more than a caption's line: Japanese,
// which may break between any two characters, Latin words, and one long word
// without a break in it (shown first on the shelf, as the last added).
const LONG_NAMES = [
  ...Array.from({ length: 16 }, (_, k) => `${'長'.repeat(k + 1)}.cbz`),
  ...Array.from({ length: 6 }, (_, k) => `${'Long Title '.repeat(k + 1)}Vol 3.cbz`),
  'a_very_long_archive_name_without_any_spaces.cbz',
];

// Where each character of an element's text is drawn: its line (the lines
// counted from the top) and its left and right edges.
const characterPlaces = (page, selector) =>
  page.$$eval(selector, (elements) =>
    elements.map((element) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      const range = document.createRange();
      const places = [];
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        for (let i = 0; i < node.length; i += 1) {
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = range.getClientRects()[0];
          if (box !== undefined) places.push({ char: node.data[i], top: Math.round(box.top), left: box.left, right: box.right });
        }
      }
      const tops = [...new Set(places.map((p) => p.top))].sort((a, b) => a - b);
      return { text: element.textContent, places: places.map((p) => ({ ...p, line: tops.indexOf(p.top) })) };
    }),
  );

// A bookmark's caption keeps its page number and word on one line, however
// long the name before them; a shelf name wraps within its cover's width and,
// when it needs more than its two lines, is cut at the second line's end,
// where the line clamp puts its ellipsis, never at the cover's edge.
async function captionsAndShelfNames({ work, session }) {
  const s = await session('long-names');
  const { page } = s;
  for (const name of LONG_NAMES) {
    const path = join(work, name);
    copyFileSync(book('book.cbz'), path);
    await s.invoke('open_archive', { path, reset: false });
    await s.invoke('add_bookmark', { anchor: path, page: 12 });
    await s.invoke('add_to_shelf', { anchor: path, page: 0 });
  }
  await start(s);

  // Nothing open: the list holds every book's bookmark.
  await page.keyboard.press('Control+b');
  await until(page, async () => (await texts(page, '.bm-name')).length === LONG_NAMES.length, 'every bookmark');
  const cellWidth = await page.$eval('.bm-cell', (cell) => cell.getBoundingClientRect().width);
  const captions = await characterPlaces(page, '.bm-name');
  const cells = await page.$$eval('.bm-info', (infos) => infos.map((i) => i.getBoundingClientRect()).map(({ left, right }) => ({ left, right })));
  let broken = 0;
  for (const [i, { text, places }] of captions.entries()) {
    assert.ok(text.endsWith('\u300013ページ'), text);
    const label = places.slice(-'13ページ'.length);
    assert.deepEqual(new Set(label.map((p) => p.line)).size, 1, `"${text}": 13ページ broken over lines ${label.map((p) => p.line)}`);
    // A space that ends a line may hang past it, as spaces do.
    const outside = places.filter((p) => !/\s/.test(p.char) && (p.left < cells[i].left - 0.5 || p.right > cells[i].right + 0.5));
    assert.deepEqual(outside, [], `"${text}": characters outside its cell`);
    if (places.at(-1).line > 0) broken += 1;
  }
  // The names did run over a line, so the label met a line's end.
  assert.ok(broken >= 8, `${broken} captions of ${captions.length} take more than a line in ${cellWidth} px cells`);
  await page.screenshot({ path: join(shots, 'bookmark-captions.png') });
  await page.$eval('.bm-cell:last-child', (cell) => cell.scrollIntoView());
  await page.screenshot({ path: join(shots, 'bookmark-captions-longest.png') });
  await page.keyboard.press('Escape');

  await press(page, '#shelf-btn');
  await until(page, async () => (await texts(page, '.shelf-name')).length === LONG_NAMES.length, 'every shelf item');
  const names = await page.$$eval('.shelf-name', (elements) =>
    elements.map((e) => ({
      text: e.textContent,
      overrunsWidth: e.scrollWidth > e.clientWidth,
      cut: e.scrollHeight > e.clientHeight,
      height: e.clientHeight,
      clamp: getComputedStyle(e).webkitLineClamp,
    })),
  );
  // The shortest name takes one line.
  const line = Math.min(...names.map((n) => n.height));
  for (const name of names) {
    assert.equal(name.overrunsWidth, false, `"${name.text}" runs past its cover's edge`);
    assert.ok(name.height <= 2 * line, `"${name.text}" is ${name.height} px high, lines ${line} px`);
    if (name.cut) assert.equal(name.clamp, '2', `"${name.text}" is cut where no line clamp ends it`);
  }
  const cut = names.filter((n) => n.cut).map((n) => n.text);
  assert.ok(cut.includes(LONG_NAMES.at(-1)) && cut.length >= 10, `the long names are cut: ${cut}`);
  await page.screenshot({ path: join(shots, 'shelf-long-names.png') });
  await s.close();
}

// Once its transitions have run.
const backgroundOf = (page, selector) =>
  page.$eval(selector, async (e) => {
    await Promise.all(e.getAnimations().map((a) => a.finished));
    return getComputedStyle(e).backgroundColor;
  });

// The bookmark list's scope buttons: the one in use in the accent of the
// menus' active items, the other plain.
async function bookmarkScopes({ session }) {
  const s = await session('bookmark-scopes');
  const { page } = s;
  await start(s);
  for (const [path, counterText] of [
    [book('book.cbz'), '1 / 20'],
    [book('other.cbz'), '1 / 6'],
  ]) {
    await drop(s, path, counterText);
    await page.keyboard.press('b');
    await page.waitForSelector('#bookmark-btn.marked');
  }
  // The menus' active item, for its colour.
  await page.click('#display-menu-btn');
  const accent = await backgroundOf(page, '#display-menu .active');
  await page.click('#display-menu-btn');
  await page.waitForSelector('#display-menu', { state: 'hidden' });

  await page.keyboard.press('Control+b');
  await until(page, async () => (await texts(page, '.bm-name')).length === 1, 'the file scope');

  const shows = async (active, plain) =>
    (await backgroundOf(page, active)) === accent && (await backgroundOf(page, plain)) !== accent;
  await until(page, () => shows('#bm-scope-file', '#bm-scope-all'), 'the file scope marked');
  await page.screenshot({ path: join(shots, 'bookmarks-file-scope.png') });
  await page.click('#bm-scope-all');
  await until(page, async () => (await texts(page, '.bm-name')).length === 2, 'the all scope');
  // The pointer stays on the button just pressed: it keeps the mark.
  await until(page, () => shows('#bm-scope-all', '#bm-scope-file'), 'the all scope marked');
  await page.mouse.move(10, 400);
  await until(page, () => shows('#bm-scope-all', '#bm-scope-file'), 'the all scope marked without the pointer');
  await page.screenshot({ path: join(shots, 'bookmarks-all-scope.png') });
  await page.click('#bm-scope-file');
  await until(page, () => shows('#bm-scope-file', '#bm-scope-all'), 'the file scope marked again');
  await s.close();
}

const covers = (name) => join(fixtures, 'covers', name);
// The colour of page `index` of fixture book number `bookNo`.
const pageColour = (bookNo, index) => [(index * 37 + 20) % 256, (index * 91 + 40) % 256, 60 + bookNo * 60];

// The colour at (fx, fy), fractions of its size, of the picture an <img> shows.
const imageColour = (page, selector, fx = 0.5, fy = 0.5) =>
  page.$eval(
    selector,
    async (image, [x, y]) => {
      await image.decode();
      const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const at = context.getImageData(Math.floor(image.naturalWidth * x), Math.floor(image.naturalHeight * y), 1, 1);
      return Array.from(at.data.slice(0, 3));
    },
    [fx, fy],
  );

// JPEG keeps a solid colour within a few steps.
const near = (actual, expected) => actual.length === 3 && actual.every((c, i) => Math.abs(c - expected[i]) <= 12);

function assertColour(actual, expected, what) {
  assert.ok(near(actual, expected), `${what}: ${actual} is not ${expected}`);
}

const messages = async (s) => (await s.testApi('calls')).filter((c) => c.facility === 'message').map((c) => c.args.message);

// Drops a text book; resolves to its page count once it is laid out.
async function dropText(s, path) {
  const read = s.page.waitForResponse((r) => r.url().endsWith('/ipc/read_text_file'));
  await s.testApi('event', { type: 'drop', paths: [path], position: { x: 1, y: 1 } });
  await read;
  await s.page.waitForFunction(
    () =>
      !document.getElementById('textview').classList.contains('hidden') &&
      /^1 \/ \d+$/.test(document.getElementById('counter').textContent),
  );
  // The layout settles a frame after the text is shown.
  await s.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const pageCount = Number((await s.page.locator('#counter').textContent()).split(' / ')[1]);
  assert.ok(pageCount >= 3, `the text has ${pageCount} pages`);
  return pageCount;
}

// A bookmark and a shelf item show the page of their own book: a PDF's pages
// as the front end renders them, with or without an archive opened before;
// a text book's shelf item its drawn cover. A failed add is told.
async function coversOfTheOpenBook({ session }) {
  const s = await session('covers');
  const { page } = s;
  await start(s);
  const marked = () => page.evaluate(() => document.getElementById('bookmark-btn').classList.contains('marked'));
  const cellImage = (name) => `.bm-cell:has(.bm-name:text-is("${name}")) img`;

  // B on PDF page `number` once it is shown; its bookmark has its picture.
  async function markAndCompare(number) {
    // Until the page is drawn its image may have no picture to read.
    const showsPage = async () => near((await imageColour(page, '#page').catch(() => null)) ?? [], pageColour(3, number - 1));
    await until(page, showsPage, `PDF page ${number}`);
    await until(page, async () => !(await marked()), `the unmarked page ${number}`);
    const shown = await imageColour(page, '#page');
    await page.keyboard.press('b');
    await until(page, marked, `the mark of PDF page ${number}`);
    await page.keyboard.press('Control+b');
    const cell = cellImage(`book.pdf\u3000${number}ページ`);
    await page.waitForSelector(cell);
    assertColour(await imageColour(page, cell), shown, `the bookmark of PDF page ${number}`);
    await press(page, '#bookmarks-close');
  }

  // No archive opened yet: the PDF's page 1 is marked with its own picture.
  await drop(s, covers('book.pdf'), '1 / 3');
  await markAndCompare(1);

  // After an archive: the PDF's page 2, not the archive's, on both records.
  await drop(s, join(library, 'series', 'vol1.cbz'), '1 / 2');
  await drop(s, covers('book.pdf'), '1 / 3');
  await seekTo(page, 1);
  await waitForCounter(page, '2 / 3');
  await markAndCompare(2);
  await press(page, '#shelf-btn');
  await page.waitForSelector('#shelf-scroll .shelf-empty');
  await press(page, '#shelf-add-btn');
  const shelfCover = (path) => `.shelf-item[title="${path}"] img`;
  await page.waitForSelector(shelfCover(covers('book.pdf')));
  assertColour(await imageColour(page, shelfCover(covers('book.pdf'))), pageColour(3, 1), 'the shelf cover of the PDF');

  // A text book: a cover drawn for it, of the thumbnail box's height.
  await dropText(s, covers('物語.txt'));
  await until(page, async () => !(await page.locator('#shelf-add-btn').isDisabled()) && (await page.locator('#shelf-add-btn').textContent()) === 'この本を追加', 'the add button of the text');
  await press(page, '#shelf-add-btn');
  await page.waitForSelector(shelfCover(covers('物語.txt')));
  const textCover = shelfCover(covers('物語.txt'));
  assert.deepEqual(await page.$eval(textCover, (i) => [i.naturalWidth, i.naturalHeight]), [256, 360]);
  assertColour(await imageColour(page, textCover, 0.95, 0.5), [244, 239, 227], 'the paper of the text cover');
  assert.deepEqual((await texts(page, '.shelf-name')).sort(), ['book.pdf', '物語.txt']);
  await page.locator('.shelf-item').first().hover();
  await page.screenshot({ path: join(shots, 'shelf-covers.png') });
  await press(page, '#shelf-close');

  // Each add of these books brought its own thumbnail; nothing failed.
  const adds = s.ipc.filter((c) => c.name === 'add_bookmark' || c.name === 'add_to_shelf');
  assert.equal(adds.length, 4);
  assert.ok(adds.every((c) => typeof c.args.thumb === 'string' && c.args.thumb.startsWith('/9j/')), 'JPEG thumbnails');
  assert.deepEqual(await messages(s), []);

  // A refused add says so and leaves the button unlit.
  await page.route('**/ipc/add_bookmark', (route) => route.fulfill({ status: 400, contentType: 'text/plain; charset=utf-8', body: 'ディスクがいっぱいです' }));
  await page.keyboard.press('b');
  await until(page, async () => (await messages(s)).length === 1, 'the message');
  assert.deepEqual(await messages(s), ['しおりを挟めませんでした: ディスクがいっぱいです']);
  assert.equal(await marked(), false);
  await page.unroute('**/ipc/add_bookmark');
  await s.close();
}

// A text book's grid: its pages as numbered cells, no thumbnail asked for, a
// click going to the page. A PDF's grid still shows its pages.
async function textBookGrid({ session }) {
  const s = await session('text-grid');
  const { page } = s;
  await start(s);
  const thumbnailRequests = () => s.ipc.filter((c) => c.name === 'get_thumbnail').length;

  const pageCount = await dropText(s, covers('物語.txt'));
  await page.keyboard.press('a');
  assert.equal(await isHidden(page, 'grid'), false);
  assert.deepEqual(await texts(page, '#grid-scroll .cell .no'), Array.from({ length: pageCount }, (_, i) => String(i + 1)));
  // Two frames give the grid the chance to start loads, were there any.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.locator('#grid-scroll .cell img').count(), 0);
  assert.equal(await page.locator('#grid-scroll .cell.loading').count(), 0);
  assert.equal(await page.locator('#grid-scroll .cell.current .no').textContent(), '1');
  await page.screenshot({ path: join(shots, 'grid-text.png') });

  await page.locator('.cell[data-idx="2"] .no').click();
  await waitForCounter(page, `3 / ${pageCount}`);
  assert.equal(await isHidden(page, 'grid'), true);
  assert.equal(thumbnailRequests(), 0);

  // The PDF grid: pdf.js draws the thumbnails, the core is asked for none.
  await drop(s, covers('book.pdf'), '1 / 3');
  await page.keyboard.press('a');
  await until(page, async () => (await page.locator('#grid-scroll .cell img').count()) === 3, 'the PDF thumbnails');
  assertColour(await imageColour(page, '.cell[data-idx="2"] img'), pageColour(3, 2), 'the PDF thumbnail of page 3');
  assert.equal(thumbnailRequests(), 0);
  await s.close();
}

// The grid of a long book has cells only near the view; scrolling with the
// wheel to its end brings the last cells and their thumbnails, a click on
// one goes to its page, and the grid opened again shows the thumbnails it
// has seen without asking for them again.
async function longGridScrolls({ session }) {
  const s = await session('grid-scroll');
  const { page } = s;
  await start(s);
  const thumbnailRequests = () => s.ipc.filter((c) => c.name === 'get_thumbnail').length;
  await drop(s, book('long.cbz'), '1 / 800');
  await page.keyboard.press('a');
  await page.waitForSelector('#grid:not(.hidden) .cell[data-idx="0"] img');
  assert.equal(await page.locator('.cell[data-idx="799"]').count(), 0, 'no cell far down yet');
  const area = await page.locator('#grid-scroll').boundingBox();
  await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
  const atEnd = () =>
    page.evaluate(() => {
      const grid = document.getElementById('grid-scroll');
      return grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1;
    });
  await until(
    page,
    async () => {
      await page.mouse.wheel(0, 3000);
      return atEnd();
    },
    'the end of the grid',
  );
  await page.waitForSelector('.cell[data-idx="799"] img');
  assertColour(await imageColour(page, '.cell[data-idx="799"] img'), pageColour(2, 799), 'the thumbnail of page 800');
  const created = await page.locator('#grid-scroll .cell').count();
  assert.ok(created < 200, `${created} cells of 800 at the end`);
  await page.screenshot({ path: join(shots, 'grid-end.png') });
  await page.locator('.cell[data-idx="790"] .no').click();
  await waitForCounter(page, '791 / 800');
  assert.equal(await isHidden(page, 'grid'), true);

  // Opened again on page 791: the thumbnails around it come from the grid's
  // own store. Cells near the view that were never loaded may still be asked
  // for; none that was is asked for again.
  await requestsReported(page);
  const thumbnailIndices = () => s.ipc.filter((c) => c.name === 'get_thumbnail').map((c) => c.args.index);
  const asked = thumbnailIndices();
  await page.keyboard.press('a');
  await page.waitForSelector('#grid:not(.hidden) .cell.current img');
  await until(page, () => visibleThumbnailsShown(page), 'every visible thumbnail');
  await requestsReported(page);
  const before = new Set(asked);
  assert.deepEqual(
    thumbnailIndices()
      .slice(asked.length)
      .filter((index) => before.has(index)),
    [],
    'no thumbnail asked for again',
  );
  await s.close();
}

// Holding → while the pages' bytes are held back: the counter follows every
// press at once, the pages passed while one is on its way are never asked
// for, the page on its way is displayed when it comes even though the reader
// has passed it, and the last page reached is asked for at once when the
// presses stop and displayed once it comes.
async function heldKeyTurns({ session }) {
  const s = await session('held-key');
  const { page } = s;
  // The page's clock stands still while the keys are pressed, so that the
  // presses make one burst however slowly the machine sends them, and the
  // burst ends when the test moves the clock on.
  await page.clock.install();
  await start(s);
  // Held from before page 200 is shown, so that its prefetch gets none.
  const held = new Map();
  await page.route('**/ipc/get_page', async (route) => {
    const { index } = JSON.parse(route.request().postData());
    if (index >= 200) await new Promise((go) => held.set(index, go));
    await route.continue();
  });
  await drop(s, book('long.cbz'), '1 / 800');
  await seekTo(page, 199);
  await waitForCounter(page, '200 / 800');
  const shows = async (index) => near((await imageColour(page, '#page').catch(() => null)) ?? [], pageColour(2, index));
  await until(page, () => shows(199), 'page 200');
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  for (let press = 0; press < 5; press += 1) await page.keyboard.down('ArrowRight');
  await page.keyboard.up('ArrowRight');
  await waitForCounter(page, '205 / 800');
  assert.equal(await page.locator('#seek').inputValue(), '204');
  await requestsReported(page);
  assert.deepEqual([...held.keys()], [200], 'only page 201, the first reached, asked for');
  await page.clock.runFor(BURST_ENDED_MS);
  await until(page, () => held.has(204), 'the request for page 205 once the presses stopped');
  await requestsReported(page);
  assert.deepEqual([...held.keys()], [200, 204], 'pages 202 to 204 never asked for');
  assert.ok(await shows(199), 'page 200 stays until a later one arrives');

  // A page passed already arrives first: it is displayed, the counter stays.
  held.get(200)();
  await until(page, () => shows(200), 'page 201, passed already');
  assert.equal(await page.locator('#counter').textContent(), '205 / 800');
  held.get(204)();
  await until(page, () => shows(204), 'page 205, the last reached');
  assert.equal(await page.locator('#counter').textContent(), '205 / 800');
  assert.equal(await page.locator('img#page').count(), 1, 'one page element on screen');
  await page.unrouteAll({ behavior: 'wait' });
  await s.close();
}

runE2e('panels', { binary, viewport: VIEWPORT }, async (run) => {
  mkdirSync(shots, { recursive: true });
  await shelfAndBookmarks(run);
  await folderTree(run);
  await thumbnailGrid(run);
  await minimap(run);
  await gridKeepsItsLayout(run);
  await gridFailedThumbnail(run);
  await gridReopenedWhileLoading(run);
  await navigatorOverWhite(run);
  await navigatorRectOnAnyPage(run);
  await captionsAndShelfNames(run);
  await bookmarkScopes(run);
  await coversOfTheOpenBook(run);
  await textBookGrid(run);
  await longGridScrolls(run);
  await heldKeyTurns(run);
});
