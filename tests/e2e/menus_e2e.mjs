// Drives the menus, the help, key assignment and about pages, the progress
// pill, the paged text reader and the enclosed-texts overlay in headless
// Chromium against the command host, with hostile texts that must stay text.
// Screenshots of each menu, the pages, a text page and the overlay go to SHOTS.
//
// Usage: node menus_e2e.mjs PATH/TO/korvelanth-host FIXTURES SHOTS
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chooseFit, pageTasksRun, requestsReported, runE2e, waitUntil } from './harness.mjs';

const [binary, fixtures, shots] = process.argv.slice(2);
const book = (name) => join(fixtures, name);
const VIEWPORT = { width: 1000, height: 834 };
const TOPBAR_PX = 34;
// Longer than a few of the pill's poll periods, on the page's own clock.
const POLL_PERIODS_MS = 5000;

const shown = (page, id) =>
  page.evaluate((i) => document.getElementById(i).getClientRects().length > 0, id);

const text = (page, selector) => page.locator(selector).textContent();

async function openMenus(page) {
  return page.evaluate(() =>
    ['menu', 'display-menu', 'settings-menu'].filter(
      (id) => !document.getElementById(id).classList.contains('hidden'),
    ),
  );
}

async function waitForCounter(page, pattern) {
  await page.waitForFunction(
    (source) => new RegExp(source).test(document.getElementById('counter').textContent),
    pattern.source,
  );
}

const counterPages = async (page) => (await text(page, '#counter')).split(' / ').map(Number);

async function facilityCalls(testApi, facility) {
  return (await testApi('calls')).filter((c) => c.facility === facility).map((c) => c.args);
}

// The host keeps only its latest calls, so this looks for the newest one.
async function waitForOpenedUrl(testApi, href) {
  const url = new URL(href).href;
  await waitUntil(async () => (await facilityCalls(testApi, 'open_url')).at(-1)?.url === url, `${url} opened outside`);
}

async function openByDialog(page, testApi, path) {
  await testApi('answers', { open_file: [path] });
  await page.click('#menu-btn');
  await page.click('#menu [data-act="open"]');
}

// Opens a text book and resolves once its text is laid out, also when the
// counter reads as it did for the book before.
async function openText(page, testApi, path) {
  const read = page.waitForResponse((r) => r.url().endsWith('/ipc/read_text_file'));
  await openByDialog(page, testApi, path);
  await read;
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Placement, exclusivity, the item rules of each menu, the binding button and
// the budget controls.
async function dropdowns({ session }) {
  const s = await session('dropdowns');
  const { page, ipc } = s;
  await page.goto(s.url);
  await page.waitForFunction(() => document.getElementById('about-version').textContent !== 'バージョン —');
  assert.deepEqual(await openMenus(page), []);

  // Under its button, 4 px below the top bar.
  await page.click('#menu-btn');
  assert.deepEqual(await openMenus(page), ['menu']);
  const button = await page.locator('#menu-btn').boundingBox();
  const main = await page.locator('#menu').boundingBox();
  assert.deepEqual([main.x, main.y], [button.x, TOPBAR_PX + 4]);
  await page.screenshot({ path: join(shots, 'main-menu.png') });

  // Opening another closes it; a second click on the button closes a menu.
  await page.click('#display-menu-btn');
  assert.deepEqual(await openMenus(page), ['display-menu']);
  await page.screenshot({ path: join(shots, 'display-menu.png') });
  await page.click('#display-menu-btn');
  assert.deepEqual(await openMenus(page), []);
  await page.click('#menu-btn');
  await page.click('#menu-btn');
  assert.deepEqual(await openMenus(page), []);

  // The settings menu at the right edge keeps 4 px inside the viewer.
  await page.click('#settings-menu-btn');
  assert.deepEqual(await openMenus(page), ['settings-menu']);
  const settings = await page.locator('#settings-menu').boundingBox();
  assert.equal(Math.round(settings.x + settings.width), VIEWPORT.width - 4);
  assert.equal(await text(page, '#cache-usage-text'), '0 / 512 MB');
  assert.equal(await page.locator('[name="cache-preset"][data-mb="512"]').isChecked(), true);
  assert.equal(await page.locator('#cache-custom-mb').inputValue(), '512');
  await page.screenshot({ path: join(shots, 'settings-menu.png') });

  // The budget: a preset, then the custom field's rules; the menu stays open.
  const storedMb = () => page.evaluate(() => localStorage.getItem('cacheMb'));
  await page.click('[name="cache-preset"][data-mb="256"]');
  assert.equal(await storedMb(), '256');
  assert.equal(await text(page, '#cache-usage-text'), '0 / 256 MB');
  await page.fill('#cache-custom-mb', '10');
  await page.locator('#cache-custom-mb').dispatchEvent('change');
  assert.equal(await storedMb(), '256', 'the field does nothing while a preset is checked');
  await page.click('#cache-custom-radio');
  assert.equal(await storedMb(), '64');
  assert.equal(await page.locator('#cache-custom-mb').inputValue(), '64');
  for (const [typed, mb] of [['', '512'], ['300', '300'], ['0', '512'], ['20000', '20000']]) {
    await page.fill('#cache-custom-mb', typed);
    await page.locator('#cache-custom-mb').press('Tab');
    assert.equal(await storedMb(), mb, `typed ${JSON.stringify(typed)}`);
    assert.equal(await page.locator('#cache-custom-mb').inputValue(), mb);
  }
  assert.equal(await text(page, '#cache-usage-text'), '0 / 20000 MB');
  assert.deepEqual(await openMenus(page), ['settings-menu']);

  // A stored budget of no preset checks the custom radio with its value.
  await page.evaluate(() => localStorage.setItem('cacheMb', '300'));
  await page.reload();
  assert.equal(await page.locator('#cache-custom-radio').isChecked(), true);
  assert.equal(await page.locator('#cache-custom-mb').inputValue(), '300');

  // The end of book: the choice is marked and sent, and the menu stays open.
  await page.click('#menu-btn');
  await page.click('#menu [data-end="next"]');
  assert.deepEqual(await openMenus(page), ['menu']);
  assert.deepEqual(
    await page.$$eval('#menu [data-end]', (items) => items.map((i) => i.classList.contains('active'))),
    [false, true],
  );
  assert.deepEqual(ipc.filter((c) => c.name === 'set_end_behavior').at(-1).args, { mode: 'next' });
  // A separator or a label does nothing and leaves the menu open.
  await page.click('#menu .menu-label');
  assert.deepEqual(await openMenus(page), ['menu']);

  // The display menu stays open after each choice and marks it.
  await page.click('#display-menu-btn');
  await page.click('#display-menu [data-fit="width"]');
  await page.click('#display-menu [data-act="spread"]');
  await page.click('#display-menu [data-act="rotate"]');
  assert.deepEqual(await openMenus(page), ['display-menu']);
  assert.deepEqual(await page.$$eval('#display-menu .active', (items) => items.map((i) => i.textContent)), [
    '見開き表示 (D)',
    '幅に合わせる',
  ]);
  assert.deepEqual(
    await page.evaluate(() => ['fitMode', 'spreadMode', 'rotation'].map((k) => localStorage.getItem(k))),
    ['width', 'true', '90'],
  );

  // The binding button: the arrow and the tooltip follow each toggle.
  const bind = () =>
    page.evaluate(() => [document.getElementById('bind-arrow').textContent, document.getElementById('bind-toggle').title]);
  assert.deepEqual(await bind(), ['◀', '綴じ方向を切り替え（現在：右綴じ）']);
  await page.click('#bind-toggle');
  assert.deepEqual(await bind(), ['▶', '綴じ方向を切り替え（現在：左綴じ）']);
  assert.equal(await page.evaluate(() => localStorage.getItem('bindMode')), 'ltr');

  // With a book open, the usage line counts the cached pages (a few small
  // ones: a sliver of the fill, 0 whole megabytes).
  await page.click('#display-menu [data-act="spread"]');
  await openByDialog(page, s.testApi, book('thumbs.cbz'));
  await waitForCounter(page, /^1 \/ 30$/);
  assert.deepEqual(await openMenus(page), []);
  await page.click('#settings-menu-btn');
  await page.waitForFunction(() => parseFloat(document.getElementById('cache-usage-fill').style.width) > 0);
  assert.equal(await text(page, '#cache-usage-text'), '0 / 300 MB');
  const fill = await page.$eval('#cache-usage-fill', (f) => parseFloat(f.style.width));
  assert.ok(fill > 0 && fill < 1, `fill ${fill}%`);
  await s.close();
}

// The main menu marks the end-of-book behaviour in effect however the
// program starts: after a launch with a book, which leaves the history
// unread and sends no choice, that is "loop", also over a saved "next"; a
// start without one marks the saved choice.
async function endMarks({ session }) {
  const cases = [
    ['a launch with a book', [book('plain.cbz')], null, [true, false]],
    ['a launch with a book over a saved "next"', [book('plain.cbz')], 'next', [true, false]],
    ['a start without a book after a saved "next"', [], 'next', [false, true]],
  ];
  for (const [n, [what, hostArgs, saved, marks]] of cases.entries()) {
    const s = await session(`end-marks-${n + 1}`, { hostArgs });
    const { page, ipc } = s;
    if (saved) await s.invoke('set_end_behavior', { mode: saved });
    const launched = hostArgs.length > 0;
    // Without a book the marks wait for the history's answer.
    const historyRead = launched ? null : page.waitForEvent('requestfinished', (r) => r.url().endsWith('/ipc/get_history'));
    await page.goto(s.url);
    if (launched) {
      await waitForCounter(page, /^1 \/ 2$/);
    } else {
      await historyRead;
      await pageTasksRun(page);
    }
    await page.click('#menu-btn');
    const shownMarks = await page.$$eval('#menu [data-end]', (items) => items.map((i) => i.classList.contains('active')));
    assert.deepEqual(shownMarks, marks, `${what}: the marks`);
    await page.screenshot({ path: join(shots, `end-marks-${n + 1}.png`) });
    await page.click('#menu-btn');
    if (launched) {
      // What is marked is what the end of the book does.
      await page.keyboard.press('End');
      await waitForCounter(page, /^2 \/ 2$/);
      await page.keyboard.press('ArrowRight');
      await waitForCounter(page, /^1 \/ 2$/);
      await requestsReported(page);
      assert.deepEqual(ipc.filter((c) => ['get_history', 'set_end_behavior'].includes(c.name)), [], `${what}: records read or written`);
    }
    await s.close();
  }
}

// The help, key assignment and about pages.
async function pages({ session }) {
  const s = await session('pages');
  const { page, testApi } = s;
  await page.goto(s.url);
  await page.evaluate(() =>
    localStorage.setItem('keymap', JSON.stringify({ prev: { key: '' }, next: { key: 'PageDown' } })),
  );
  await page.reload();

  const helpRows = () =>
    page.$$eval('#help-kb-rows tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
  await page.click('#settings-menu-btn');
  await page.click('#settings-menu [data-act="help"]');
  assert.deepEqual(await openMenus(page), []);
  assert.equal(await shown(page, 'help'), true);
  const rows = await helpRows();
  assert.equal(rows.length, 14);
  assert.deepEqual(rows.slice(0, 3), [
    ['未設定', '1ページ前'],
    ['PageDown', '1ページ次'],
    ['Home', '先頭ページへ'],
  ]);
  assert.deepEqual(rows[11], ['Ctrl+B', 'しおり一覧']);
  const columns = () =>
    page.$eval('.help-grid', (grid) => getComputedStyle(grid).gridTemplateColumns.split(' ').length);
  assert.equal(await columns(), 2);
  await page.screenshot({ path: join(shots, 'help.png') });
  await page.setViewportSize({ width: 700, height: 834 });
  assert.equal(await columns(), 1);
  await page.screenshot({ path: join(shots, 'help-narrow.png') });
  await page.setViewportSize(VIEWPORT);
  await page.click('#help-close');
  assert.equal(await shown(page, 'help'), false);

  // One waiting row at a time; the wait moves with the button pressed.
  await page.click('#settings-menu-btn');
  await page.click('#settings-menu [data-act="keybind"]');
  const keybindRows = () =>
    page.$$eval('#keybind-table tr', (trs) =>
      trs.map((tr) => {
        const key = tr.querySelector('.keybind-key');
        const button = tr.querySelector('.keybind-change-btn');
        return [tr.cells[0].textContent, key.textContent, key.classList.contains('unset'), button.textContent, button.classList.contains('waiting')];
      }),
    );
  let table = await keybindRows();
  assert.equal(table.length, 14);
  assert.deepEqual(table[0], ['1ページ前', '未設定', true, '変更', false]);
  assert.deepEqual(table[1], ['1ページ次', 'PageDown', false, '変更', false]);
  await page.click('#keybind-table tr:nth-child(1) .keybind-change-btn');
  await page.click('#keybind-table tr:nth-child(3) .keybind-change-btn');
  table = await keybindRows();
  assert.deepEqual(table.filter((row) => row[4]).map((row) => row[0]), ['先頭ページへ']);
  assert.deepEqual(table[2], ['先頭ページへ', 'キーを押してください…', false, 'キャンセル', true]);
  await page.screenshot({ path: join(shots, 'keybind.png') });
  await page.click('#keybind-table tr:nth-child(3) .keybind-change-btn');
  assert.deepEqual((await keybindRows()).filter((row) => row[4]), []);

  // Reset: the defaults, stored, and the help page follows.
  await page.click('#keybind-table tr:nth-child(2) .keybind-change-btn');
  await page.click('#keybind-reset');
  table = await keybindRows();
  assert.deepEqual(table.slice(0, 2).map((row) => row.slice(1)), [
    ['←', false, '変更', false],
    ['→', false, '変更', false],
  ]);
  const keymap = JSON.parse(await page.evaluate(() => localStorage.getItem('keymap')));
  assert.deepEqual([keymap.prev, keymap.next, keymap.bookmarksList], [{ key: 'ArrowLeft' }, { key: 'ArrowRight' }, { key: 'b', ctrl: true }]);
  await page.click('#keybind-close');
  assert.equal(await shown(page, 'keybind'), false);
  await page.click('#settings-menu-btn');
  await page.click('#settings-menu [data-act="help"]');
  assert.deepEqual((await helpRows()).slice(0, 2), [
    ['←', '1ページ前'],
    ['→', '1ページ次'],
  ]);
  await page.click('#help-close');

  // About: the version, and a link opens outside the program.
  await page.click('#settings-menu-btn');
  await page.click('#settings-menu [data-act="about"]');
  assert.equal(await shown(page, 'about'), true);
  assert.match(await text(page, '#about-version'), /^バージョン \d/);
  await page.screenshot({ path: join(shots, 'about.png') });
  const before = page.url();
  const link = page.locator('#about-scroll a[href^="https"]').first();
  await link.click();
  await waitForOpenedUrl(testApi, await link.getAttribute('href'));
  assert.equal(page.url(), before);
  await page.click('#about-close');
  assert.equal(await shown(page, 'about'), false);
  await s.close();
}

// The pill during a real thumbnail job: it counts, then hides; it waits while
// the job reports no total and hides when a request fails.
async function progressPill({ session }) {
  const s = await session('progress');
  const { page, testApi, ipc } = s;
  // The page's timers run on a clock the test can move on.
  await page.clock.install();
  await page.goto(s.url);
  const isProgress = (r) => r.url().endsWith('/ipc/get_thumb_progress');
  // Kept in the order the replies came; their bodies are read later.
  const replies = [];
  page.on('response', (response) => {
    if (isProgress(response) && response.ok()) replies.push(response.json());
  });
  const finished = page.waitForResponse(async (r) => isProgress(r) && r.ok() && (await r.json()).completed === 30);
  // Awaited below; a failure before then must not end the process unhandled.
  finished.catch(() => {});
  await openByDialog(page, testApi, book('thumbs.cbz'));
  await page.waitForFunction(() => /^画像を準備中… \d+ \/ 30$/.test(document.getElementById('progress-text').textContent));
  await page.screenshot({ path: join(shots, 'progress.png') });
  const fill = await page.$eval('#progress-fill', (f) => f.style.width);
  assert.match(fill, /^\d+%$/);
  await page.waitForSelector('#progress', { state: 'hidden' });
  assert.deepEqual(await (await finished).json(), { completed: 30, total: 30 });
  const seen = await Promise.all(replies);
  assert.ok(seen.length >= 2, `polled ${seen.length} times`);
  assert.ok(seen.some((c) => c.completed < c.total), 'saw the job running');
  // Polls already sent are counted; then several poll periods pass on the
  // page's clock, and a poll still running would have sent more.
  await requestsReported(page);
  const polls = ipc.filter((c) => c.name === 'get_thumb_progress').length;
  await page.clock.runFor(POLL_PERIODS_MS);
  await requestsReported(page);
  assert.equal(ipc.filter((c) => c.name === 'get_thumb_progress').length, polls, 'the poll stopped');

  // No total yet: the pill waits; then a failing request hides it.
  await page.route('**/ipc/get_thumb_progress', (route) =>
    route.fulfill({ contentType: 'application/json', body: '{"completed":0,"total":0}' }),
  );
  let answered = 0;
  const countAnswers = (r) => {
    if (isProgress(r)) answered += 1;
  };
  page.on('requestfinished', countAnswers);
  await openByDialog(page, testApi, book('plain.cbz'));
  await waitForCounter(page, /^1 \/ 2$/);
  await waitUntil(() => answered >= 3, 'three polls answered without a total');
  page.off('requestfinished', countAnswers);
  await pageTasksRun(page);
  assert.equal(await shown(page, 'progress'), true);
  assert.equal(await text(page, '#progress-text'), '画像を準備中…');
  await page.unroute('**/ipc/get_thumb_progress');
  await page.route('**/ipc/get_thumb_progress', (route) => route.fulfill({ status: 500, body: 'no job' }));
  await page.waitForSelector('#progress', { state: 'hidden' });
  await page.unroute('**/ipc/get_thumb_progress');

  // A text open stops the poll without starting one.
  await page.route('**/ipc/get_thumb_progress', (route) =>
    route.fulfill({ contentType: 'application/json', body: '{"completed":0,"total":0}' }),
  );
  await openByDialog(page, testApi, book('plain.cbz'));
  await page.waitForSelector('#progress', { state: 'visible' });
  await openByDialog(page, testApi, book('story.txt'));
  await page.waitForSelector('#progress', { state: 'hidden' });
  await s.close();
}

// Whether two boxes share any area.
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The pill while the thumbnail job runs, at wide and narrow windows, under
// each overlay with a toolbar, each reached by its key or menu: it covers none
// of the toolbar's controls, stays inside the viewer, and stands 14 px below
// the top of what it is over.
async function progressPillBesideToolbars({ session }) {
  const s = await session('progress-toolbars');
  const { page, testApi } = s;
  await page.route('**/ipc/get_thumb_progress', (route) =>
    route.fulfill({ contentType: 'application/json', body: '{"completed":3,"total":30}' }),
  );
  await page.goto(s.url);
  await openByDialog(page, testApi, book('notes.cbz'));
  await waitForCounter(page, /^1 \/ 3$/);
  await page.waitForFunction(() => document.getElementById('progress-text').textContent === '画像を準備中… 3 / 30');
  const viaMenu = (button, item) => async () => {
    await page.click(button);
    await page.click(item);
  };
  const overlays = [
    ['grid', () => page.keyboard.press('a')],
    ['bookmarks', () => page.keyboard.press('Control+b')],
    ['help', () => page.keyboard.press('h')],
    ['keybind', viaMenu('#settings-menu-btn', '#settings-menu [data-act="keybind"]')],
    ['about', viaMenu('#settings-menu-btn', '#settings-menu [data-act="about"]')],
    ['texts', viaMenu('#menu-btn', '#menu [data-act="texts"]')],
  ];
  const layout = (id) =>
    page.evaluate((overlay) => {
      const box = (element) => {
        const { x, y, width, height } = element.getBoundingClientRect();
        return { x, y, width, height };
      };
      const controls = overlay
        ? [...document.querySelectorAll(`#${overlay} .grid-toolbar > *, #${overlay} .grid-toolbar input`)]
        : [];
      return {
        pill: box(document.getElementById('progress')),
        viewer: box(document.getElementById('viewer')),
        toolbar: overlay ? box(document.querySelector(`#${overlay} .grid-toolbar`)) : null,
        controls: controls.map((c) => ({ what: c.id || c.className || c.tagName, box: box(c) })),
      };
    }, id);
  for (const width of [1000, 700, 480]) {
    await page.setViewportSize({ width, height: 700 });
    const bare = await layout(null);
    assert.equal(bare.pill.y - bare.viewer.y, 14, `${width} px: the pill over the page`);
    for (const [id, open] of overlays) {
      await open();
      await page.waitForSelector(`#${id}:not(.hidden)`);
      const { pill, viewer, toolbar, controls } = await layout(id);
      assert.ok(controls.length >= 2, `${id}: its toolbar's controls`);
      for (const { what, box } of controls) {
        assert.ok(!overlap(pill, box), `${width} px, ${id}: the pill ${JSON.stringify(pill)} covers ${what} ${JSON.stringify(box)}`);
      }
      assert.equal(pill.y - (toolbar.y + toolbar.height), 14, `${width} px, ${id}: the pill below the toolbar`);
      assert.ok(pill.x >= viewer.x && pill.x + pill.width <= viewer.x + viewer.width, `${width} px, ${id}: the pill inside the viewer`);
      if (width === 480) await page.screenshot({ path: join(shots, `progress-${id}-480.png`) });
      await page.keyboard.press('Escape');
      await page.waitForSelector(`#${id}`, { state: 'hidden' });
    }
  }
  await page.setViewportSize(VIEWPORT);
  await s.close();
}

// Which column of the body the reader shows, from its shift.
const shownColumn = (page) =>
  page.$eval('#textview-body', (body) => -new DOMMatrix(getComputedStyle(body).transform).m41 / (body.clientWidth + 48));

// Text books: pagination, the page shown, resizing on the last page, and the
// Markdown subset in the paged reader.
async function textBooks({ session }) {
  const s = await session('text');
  const { page, testApi, invoke } = s;
  await page.goto(s.url);

  await openByDialog(page, testApi, book('story.txt'));
  await waitForCounter(page, /^1 \/ \d+$/);
  assert.equal(await shown(page, 'textview'), true);
  assert.equal(await shown(page, 'page'), false);
  const [, storyPages] = await counterPages(page);
  assert.ok(storyPages >= 3, `story.txt has ${storyPages} pages`);
  assert.equal(await page.locator('#seek').getAttribute('max'), String(storyPages - 1));
  assert.equal(await page.$$eval('#textview-body p', (ps) => ps.length), 60);
  await page.screenshot({ path: join(shots, 'text-page.png') });

  // Markdown: its blocks, laid out in columns as wide as the reader.
  await openByDialog(page, testApi, book('guide.md'));
  await page.waitForSelector('#textview-body h2');
  const [, guidePages] = await counterPages(page);
  assert.ok(guidePages >= 3, `guide.md has ${guidePages} pages`);
  assert.deepEqual(
    await page.$eval('#textview-body', (body) =>
      ['h2', 'strong', 'em', 'code', 'ul', 'ol', 'blockquote', 'hr', 'a'].map((tag) => body.querySelectorAll(tag).length),
    ),
    [25, 75, 75, 75, 25, 25, 25, 25, 75],
  );
  const layout = await page.$eval('#textview-body', (body) => {
    const style = getComputedStyle(body);
    return [style.columnWidth, style.columnGap, style.columnFill, `${body.clientWidth}px`];
  });
  assert.deepEqual(layout.slice(1, 3), ['48px', 'auto']);
  assert.equal(layout[0], layout[3]);
  await page.screenshot({ path: join(shots, 'markdown-page.png') });

  // A saved position opens that page, and only that column is in view.
  await invoke('save_position', { anchor: book('guide.md'), page: 2 });
  await openByDialog(page, testApi, book('guide.md'));
  await waitForCounter(page, new RegExp(`^3 / ${guidePages}$`));
  assert.equal(await shownColumn(page), 2);
  await page.screenshot({ path: join(shots, 'markdown-page-3.png') });

  // On the last page, a wider window keeps the (new) last page.
  await page.setViewportSize({ width: 700, height: 600 });
  await invoke('save_position', { anchor: book('story.txt'), page: 999 });
  await openByDialog(page, testApi, book('story.txt'));
  await page.waitForFunction(() => {
    const [index, count] = document.getElementById('counter').textContent.split(' / ');
    return count && index === count;
  });
  const [narrowLast] = await counterPages(page);
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.waitForFunction((before) => {
    const [index, count] = document.getElementById('counter').textContent.split(' / ').map(Number);
    return count < before && index === count;
  }, narrowLast);
  const [wideLast] = await counterPages(page);
  assert.equal(await shownColumn(page), wideLast - 1);
  assert.equal(await page.locator('#seek').getAttribute('max'), String(wideLast - 1));
  await page.setViewportSize(VIEWPORT);

  // An empty text book has one page.
  await openText(page, testApi, book('empty.txt'));
  await waitForCounter(page, /^1 \/ 1$/);
  await s.close();
}

// Nothing of a hostile text runs, loads or navigates; its one http(s) link
// opens outside the program.
async function assertInert(page, testApi, container, what) {
  const found = await page.$eval(container, (root) => ({
    elements: [...root.querySelectorAll('script, img, iframe, svg, [onerror], [onload], [onclick], [onmouseover]')].length,
    links: [...root.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.target, a.rel]),
    text: root.textContent,
  }));
  assert.equal(found.elements, 0, `${what}: markup from the text`);
  assert.ok(found.text.includes("<script>window.pwned = 'script'</script>"), `${what}: tags shown as text`);
  assert.ok(found.text.includes('&lt;b&gt;entity&lt;/b&gt; &amp; &#60;i&#62;'), `${what}: entities shown as written`);
  for (const [href, target, rel] of found.links) {
    assert.match(href, /^https:\/\/example\.org\//, `${what}: link ${href}`);
    assert.deepEqual([target, rel], ['_blank', 'noopener noreferrer']);
  }
  const before = page.url();
  for (const link of await page.$$(`${container} a`)) {
    await link.click();
    await waitForOpenedUrl(testApi, await link.getAttribute('href'));
  }
  // Nothing marks a navigation that never starts; the clicks have been
  // handled (their links were opened outside), and one that started would
  // have shown within this while.
  await page.waitForTimeout(300);
  assert.equal(page.url(), before, `${what}: navigated`);
  assert.equal(await page.evaluate(() => window.pwned), undefined, `${what}: script ran`);
  return found.links.length;
}

async function hostileTexts({ session }) {
  const s = await session('hostile');
  const { page, testApi } = s;
  await page.goto(s.url);
  await openText(page, testApi, book('hostile.md'));
  await waitForCounter(page, /^1 \/ 1$/);
  assert.equal(await assertInert(page, testApi, '#textview-body', 'hostile.md'), 2);
  await openText(page, testApi, book('hostile.txt'));
  await waitForCounter(page, /^1 \/ 1$/);
  assert.equal(await assertInert(page, testApi, '#textview-body', 'hostile.txt'), 0);
  await openByDialog(page, testApi, book('notes.cbz'));
  await waitForCounter(page, /^1 \/ 3$/);
  await page.click('#menu-btn');
  await page.click('#menu [data-act="texts"]');
  await page.click('#texts-list button:has-text("hostile.md")');
  await page.waitForSelector('#texts-reader', { state: 'visible' });
  assert.equal(await assertInert(page, testApi, '#texts-reader-body', 'enclosed hostile.md'), 2);
  await s.close();
}

// The enclosed-texts overlay: the list, a Shift_JIS text, Markdown by an
// upper-case name, stepping back, and a book without texts.
async function enclosedTexts({ session }) {
  const s = await session('texts');
  const { page, testApi } = s;
  await page.goto(s.url);
  const openOverlay = async () => {
    await page.click('#menu-btn');
    await page.click('#menu [data-act="texts"]');
    assert.deepEqual(await openMenus(page), []);
    assert.equal(await shown(page, 'texts'), true);
  };
  const names = () => page.$$eval('#texts-list button', (buttons) => buttons.map((b) => b.textContent));

  await openByDialog(page, testApi, book('notes.cbz'));
  await waitForCounter(page, /^1 \/ 3$/);
  await openOverlay();
  await page.waitForSelector('#texts-list button');
  assert.deepEqual((await names()).sort(), ['GUIDE.MD', 'hostile.md', 'readme.txt']);
  await page.screenshot({ path: join(shots, 'texts-list.png') });

  await page.click('#texts-list button:has-text("readme.txt")');
  await page.waitForSelector('#texts-reader', { state: 'visible' });
  assert.equal(await shown(page, 'texts-list'), false);
  assert.deepEqual(await page.$$eval('#texts-reader-body p', (ps) => ps.map((p) => p.innerHTML)), [
    'これはシフトJISのテキストです。',
    '漢字とカナ：表示確認<br>二行目',
  ]);
  await page.screenshot({ path: join(shots, 'texts-reader.png') });

  // Back to the list, which is not fetched again.
  const listed = s.ipc.filter((c) => c.name === 'list_archive_texts').length;
  await page.click('#texts-close');
  assert.equal(await shown(page, 'texts-list'), true);
  assert.equal(await shown(page, 'texts-reader'), false);
  assert.equal(s.ipc.filter((c) => c.name === 'list_archive_texts').length, listed);
  await page.click('#texts-list button:has-text("GUIDE.MD")');
  await page.waitForSelector('#texts-reader-body h1');
  assert.equal(await page.$eval('#texts-reader-body', (b) => b.innerHTML), '<h1>ガイド</h1><ul><li><strong>太字</strong> の項目</li></ul>');
  await page.click('#texts-close');
  await page.click('#texts-close');
  assert.equal(await shown(page, 'texts'), false);

  // A text book leaves the core's book as it was: its texts are still listed.
  await openByDialog(page, testApi, book('story.txt'));
  await waitForCounter(page, /^1 \/ \d+$/);
  await openOverlay();
  await page.waitForSelector('#texts-list button');
  assert.equal((await names()).length, 3);
  await page.click('#texts-close');

  // A book without texts says so.
  await openByDialog(page, testApi, book('plain.cbz'));
  await waitForCounter(page, /^1 \/ 2$/);
  await openOverlay();
  await page.waitForSelector('#texts-list .texts-empty');
  assert.equal(await text(page, '#texts-list'), 'このファイルにテキストは含まれていません。');
  await page.click('#texts-close');
  assert.equal(await shown(page, 'texts'), false);
  await s.close();
}

// Keys typed into a field are the field's, digits, page and panel keys alike;
// Escape still closes the menu around it.
async function typingInFields({ session }) {
  const s = await session('typing');
  const { page, testApi } = s;
  await page.goto(s.url);
  await openByDialog(page, testApi, book('thumbs.cbz'));
  await waitForCounter(page, /^1 \/ 30$/);
  await page.click('#settings-menu-btn');
  await page.click('#cache-custom-radio');
  const field = page.locator('#cache-custom-mb');
  await field.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1000');
  assert.equal(await field.inputValue(), '1000', 'the 0 went to the zoom reset');
  for (const key of ['Home', 'End', 'ArrowLeft', 'ArrowRight', 'd', 'a', 'h', 'Control+b']) {
    await page.keyboard.press(key);
  }
  assert.equal(await field.inputValue(), '1000');
  assert.deepEqual(
    await page.evaluate(() => ['grid', 'help', 'bookmarks'].filter((id) => !document.getElementById(id).classList.contains('hidden'))),
    [],
    'a panel key typed into the field',
  );
  assert.equal(await page.evaluate(() => localStorage.getItem('spreadMode')), null, 'the spread key typed into the field');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => localStorage.getItem('cacheMb')), '1000');
  assert.deepEqual(await openMenus(page), ['settings-menu']);
  await field.click();
  await page.keyboard.press('Escape');
  assert.deepEqual(await openMenus(page), []);
  // Outside the field the keys read again. Had the page keys typed into the
  // field acted, the book would be at its last page and this would loop round
  // to page 1.
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, /^2 \/ 30$/);
  await s.close();
}

// A point on the first line in view of a paragraph's leading text, which is
// no link.
const textPoint = (page) =>
  page.evaluate(() => {
    const view = document.getElementById('textview').getBoundingClientRect();
    for (const paragraph of document.querySelectorAll('#textview-body p')) {
      if (!(paragraph.firstChild instanceof Text)) continue;
      const range = document.createRange();
      range.selectNodeContents(paragraph.firstChild);
      const line = [...range.getClientRects()].find((r) => r.width > 8 && r.left >= view.left && r.right <= view.right);
      if (line) return { x: line.left + 2, y: line.top + line.height / 2 };
    }
    return null;
  });

// The middle of a link in view.
const linkInView = (page) =>
  page.evaluate(() => {
    const view = document.getElementById('textview').getBoundingClientRect();
    for (const link of document.querySelectorAll('#textview-body a')) {
      const r = link.getBoundingClientRect();
      if (r.width > 0 && r.left >= view.left && r.right <= view.right) {
        return { x: r.left + r.width / 2, y: r.top + r.height / 2, href: link.href };
      }
    }
    return null;
  });

// A drag along a line of the text page from its start; resolves to that
// start.
async function dragOverText(page) {
  const start = await textPoint(page);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 300, start.y, { steps: 5 });
  await page.mouse.up();
  return start;
}

// A text book opened after an image book that could pan (a tall page fitted
// to the width, or a page zoomed in) selects text as after a fresh start:
// the press starts no pan drag, the click after the drag turns the page, and
// no minimap of the image stands over the text.
async function textAfterPan({ session }) {
  const s = await session('text-after-pan');
  const { page, testApi } = s;
  await page.goto(s.url);
  // Each case reads a text book of its own, which opens at its first page.
  const cases = [
    ['幅に合わせる on a tall page', () => chooseFit(page, 'width'), 'story.txt'],
    ['a zoom step of the "+" key', () => page.keyboard.press('+'), 'guide.md'],
  ];
  for (const [n, [what, makePannable, textBook]] of cases.entries()) {
    await openByDialog(page, testApi, book('plain.cbz'));
    await waitForCounter(page, /^1 \/ 2$/);
    await makePannable();
    await page.waitForFunction(() => document.getElementById('viewer').style.cursor === 'grab');
    assert.equal(await shown(page, 'navigator-panel'), true, `${what}: the navigator over the image`);
    await openText(page, testApi, book(textBook));
    // The counter of the image book reads 1 / 2 as well: the text view
    // shows once the text book is installed, and is laid out a frame later.
    await page.waitForSelector('#textview:not(.hidden)');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await waitForCounter(page, /^1 \/ \d+$/);
    assert.equal(await shown(page, 'navigator-panel'), false, `after ${what}: the navigator over the text`);
    const [, pages] = await counterPages(page);
    const start = await dragOverText(page);
    assert.ok((await page.evaluate(() => getSelection().toString())).length > 0, `after ${what}: the drag selected text`);
    assert.equal(await page.evaluate(() => document.getElementById('viewer').style.cursor), '', `after ${what}: the cursor`);
    await page.screenshot({ path: join(shots, `text-selected-after-pan-${n + 1}.png`) });
    await page.mouse.click(start.x + 100, start.y);
    await waitForCounter(page, new RegExp(`^2 / ${pages}$`));
    await chooseFit(page, 'contain');
  }
  await s.close();
}

// In a text page a drag that selects text, a click on a link and a right
// click on a link turn no page; a plain click still does. A text page turns
// within the click's own handling, so the counter read right after a click
// shows what it did.
async function textClicks({ session }) {
  const s = await session('text-clicks');
  const { page, testApi } = s;
  await page.goto(s.url);
  await openText(page, testApi, book('story.txt'));
  await waitForCounter(page, /^1 \/ \d+$/);
  const [, pages] = await counterPages(page);

  const start = await dragOverText(page);
  assert.ok((await page.evaluate(() => getSelection().toString())).length > 0, 'the drag selected text');
  assert.deepEqual(await counterPages(page), [1, pages], 'the end of a selection turned the page');
  assert.ok((await shownColumn(page)) === 0, 'the first column went out of view');
  await page.screenshot({ path: join(shots, 'text-selected.png') });
  await page.mouse.click(start.x + 100, start.y);
  await waitForCounter(page, new RegExp(`^2 / ${pages}$`));

  await openText(page, testApi, book('guide.md'));
  await waitForCounter(page, /^1 \/ \d+$/);
  const [, guidePages] = await counterPages(page);
  const onText = await textPoint(page);
  await page.mouse.click(onText.x, onText.y);
  await waitForCounter(page, new RegExp(`^2 / ${guidePages}$`));
  const link = await linkInView(page);
  await page.mouse.click(link.x, link.y);
  await waitForOpenedUrl(testApi, link.href);
  assert.deepEqual(await counterPages(page), [2, guidePages], 'a link click turned the page');
  await page.mouse.click(link.x, link.y, { button: 'right' });
  assert.deepEqual(await counterPages(page), [2, guidePages], 'a right click on a link turned back');
  const back = await textPoint(page);
  await page.mouse.click(back.x, back.y, { button: 'right' });
  await waitForCounter(page, new RegExp(`^1 / ${guidePages}$`));
  await s.close();
}

// The characters of the text book that the reader shows, by their offsets in
// the body's text: the first, the last, and whether `offset` is among them.
const shownText = (page, offset = -1) =>
  page.evaluate((wanted) => {
    const view = document.getElementById('textview').getBoundingClientRect();
    const walker = document.createTreeWalker(document.getElementById('textview-body'), NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    const shown = [];
    for (let node = walker.nextNode(), start = 0; node !== null; start += node.length, node = walker.nextNode()) {
      for (let i = 0; i < node.length; i += 1) {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getClientRects()[0];
        if (box !== undefined && box.left >= view.left && box.right <= view.right) shown.push(start + i);
      }
    }
    return { first: shown[0], last: shown.at(-1), holds: shown.includes(wanted) };
  }, offset);

// Turns a text book just opened by the key to its middle page; resolves to
// its pages, that page's number and the offset of its first character.
async function turnToMiddle(page) {
  await waitForCounter(page, /^1 \/ \d+$/);
  const [, pages] = await counterPages(page);
  const middle = Math.floor(pages / 2);
  for (let i = 1; i < middle; i += 1) {
    await page.keyboard.press('ArrowRight');
    await waitForCounter(page, new RegExp(`^${i + 1} / ${pages}$`));
  }
  const { first: place } = await shownText(page);
  return { pages, middle, place };
}

const fontSize = (page) => page.$eval('#textview-body', (body) => body.style.getPropertyValue('--text-size'));

// A new layout of a text book (the window's size, the font's) shows the page
// that holds the first character of the page shown before; the saved position
// is the new page's number. Layouts one after another keep to the same place.
async function textPlaceKept({ session }) {
  const s = await session('text-place');
  const { page, testApi, ipc } = s;
  await page.goto(s.url);
  const saved = () => ipc.filter((c) => c.name === 'save_position').map((c) => c.args.page);

  await openByDialog(page, testApi, book('story.txt'));
  const { pages, middle, place } = await turnToMiddle(page);
  assert.ok(place > 0, `page ${middle} starts within the text`);

  // A smaller window: more pages, and the page shown holds the place.
  await page.setViewportSize({ width: 800, height: 600 });
  await page.waitForFunction((before) => Number(document.getElementById('counter').textContent.split(' / ')[1]) > before, pages);
  const [smallIndex, smallPages] = await counterPages(page);
  assert.equal((await shownText(page, place)).holds, true, `page ${smallIndex} of ${smallPages} holds the place`);
  assert.ok(smallIndex > middle, `the place moved on to page ${smallIndex}`);
  assert.equal(await page.locator('#seek').inputValue(), String(smallIndex - 1));
  await waitUntil(() => saved().at(-1) === smallIndex - 1, `page ${smallIndex} saved`);
  await page.screenshot({ path: join(shots, 'text-place-800x600.png') });

  // Back to the first size: the very page the reader had turned to.
  await page.setViewportSize(VIEWPORT);
  await waitForCounter(page, new RegExp(`^${middle} / ${pages}$`));
  assert.equal((await shownText(page)).first, place);

  // Three steps of the zoom-in key, then two of Ctrl+wheel down: each layout
  // holds the place of the page turned to.
  const text = await page.locator('#textview').boundingBox();
  const steps = [
    ['+', () => page.keyboard.press('+')],
    ['+', () => page.keyboard.press('+')],
    ['+', () => page.keyboard.press('+')],
    ['Ctrl+wheel', () => ctrlWheel(page, text, 100)],
    ['Ctrl+wheel', () => ctrlWheel(page, text, 100)],
  ];
  const layouts = [`800 × 600 ${smallIndex}/${smallPages}`];
  for (const [what, step] of steps) {
    const size = await fontSize(page);
    await step();
    await page.waitForFunction((before) => document.getElementById('textview-body').style.getPropertyValue('--text-size') !== before, size);
    const [index, count] = await counterPages(page);
    assert.equal((await shownText(page, place)).holds, true, `after ${what} to ${await fontSize(page)}: page ${index} of ${count} holds the place`);
    layouts.push(`${what} ${index}/${count}`);
  }
  console.log(`the place of page ${middle}/${pages} (character ${place}) at 800 × 600 and each font step: ${layouts.join(', ')}`);
  await page.screenshot({ path: join(shots, 'text-place-font.png') });
  await s.close();
}

// Showing the folder tree narrows the reader and hiding it widens it again:
// each lays the text out anew for the new width at once, as a window resize
// does, and keeps the place of the page turned to.
async function textBesideTree({ session }) {
  const s = await session('text-tree');
  const { page, testApi } = s;
  await page.goto(s.url);
  await openText(page, testApi, book('story.txt'));
  const { pages, middle, place } = await turnToMiddle(page);
  const readerWidth = () => page.$eval('#textview', (view) => view.getBoundingClientRect().width);
  const wide = await readerWidth();

  // The click's own handling lays the text out: nothing to wait for.
  await page.click('#tree-toggle-btn');
  const tree = await page.$eval('#tree-panel', (panel) => panel.getBoundingClientRect().width);
  assert.equal(await readerWidth(), wide - tree, 'the tree narrows the reader');
  const [index, narrowPages] = await counterPages(page);
  assert.ok(narrowPages > pages, `beside the tree ${narrowPages} pages, ${pages} without`);
  const shown = await shownText(page, place);
  assert.equal(shown.holds, true, `page ${index} of ${narrowPages} holds the place`);
  assert.ok(shown.last > shown.first, 'a page of text in view');
  assert.equal(await page.locator('#seek').getAttribute('max'), String(narrowPages - 1));
  await page.screenshot({ path: join(shots, 'text-beside-tree.png') });

  await page.click('#tree-toggle-btn');
  assert.deepEqual(await counterPages(page), [middle, pages]);
  assert.equal((await shownText(page)).first, place);
  await s.close();
}

async function ctrlWheel(page, box, deltaY) {
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, deltaY);
  await page.keyboard.up('Control');
}

runE2e('menus', { binary, viewport: VIEWPORT }, async (run) => {
  mkdirSync(shots, { recursive: true });
  for (const part of [dropdowns, endMarks, pages, progressPill, progressPillBesideToolbars, textBooks, hostileTexts, enclosedTexts, typingInFields, textClicks, textAfterPan, textPlaceKept, textBesideTree]) {
    const begun = Date.now();
    await part(run);
    console.log(`${part.name}: ${Date.now() - begun} ms`);
  }
});
