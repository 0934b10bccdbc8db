// Drives navigation and input in headless Chromium against the command host
// with a folder of three volumes: keys, the wheel, clicks, the side buttons
// (sent through the browser's input protocol, which knows them, and as the
// desktop shell's events, which the page replays), drags,
// moves between volumes, the end of a book, saving the position and the
// position kept across a restart of the host. Screenshots of the bottom bar
// and the resume question go to SHOTS.
//
// Usage: node input_e2e.mjs PATH/TO/korvelanth-host FIXTURES SHOTS
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { deferred, pageTasksRun, requestsReported, runE2e, waitUntil } from './harness.mjs';

const [binary, fixtures, shots] = process.argv.slice(2);
const volume = (n) => join(fixtures, 'series', `vol${n}.cbz`);
const VIEWPORT = { width: 1000, height: 834 };
const CENTRE = { x: 500, y: 434 };
// Longer than the page's delay before it saves the position, on its own clock.
const SAVE_DELAY_PASSED_MS = 2000;
const ARROWS = { prev: 'ArrowLeft', next: 'ArrowRight' };

// A session of the harness with the side-button channel and opening by the
// file dialog; with `clock` the page's timers run on a clock the test can
// move on.
async function readerSession(session, name, records = `records-${name}`, { clock = false } = {}) {
  const s = await session(name, { records });
  const cdp = await s.browser.newCDPSession(s.page);
  if (clock) await s.page.clock.install();
  // Through the file dialog and its key, Ctrl+O: a drop pushed right after a
  // reload could reach the poll of the page that is going away.
  const open = async (path) => {
    await s.testApi('answers', { open_file: [path] });
    await s.page.keyboard.press('Control+o');
  };
  await s.page.goto(s.url);
  return { ...s, cdp, open };
}

// The start-up flow offers to resume the last book; a book opened before that
// question came up would find it laid over the viewer.
async function reloadWithHistory(page) {
  await page.reload();
  await page.waitForSelector('#resume-dialog:not(.hidden)');
}

const counter = (page) => page.locator('#counter').textContent();

async function waitForCounter(page, text) {
  try {
    await page.waitForFunction((t) => document.getElementById('counter').textContent === t, text);
  } catch (error) {
    throw new Error(`the counter reads ${await counter(page)}, not ${text}`, { cause: error });
  }
}

// Waits for a book of `total` pages to be shown, whatever its page.
async function waitForBook(page, total) {
  await page.waitForFunction((t) => document.getElementById('counter').textContent.endsWith(` / ${t}`), total);
}

// Shows that a step did nothing: the page handles input in order, so a page
// key after it and one back lead to the neighbour and to TEXT again only if
// the step left the page where it was. `keys` are the page keys in use.
async function staysAt(page, text, what, keys = ARROWS) {
  const [index, total] = text.split(' / ').map(Number);
  const [away, back, neighbour] =
    index > 1 ? [keys.prev, keys.next, index - 1] : [keys.next, keys.prev, index + 1];
  try {
    await page.keyboard.press(away);
    await waitForCounter(page, `${neighbour} / ${total}`);
    await page.keyboard.press(back);
    await waitForCounter(page, text);
  } catch (error) {
    throw new Error(`${what}: moved the page`, { cause: error });
  }
}

// Runs `act`, a step that asks for the list of volumes, and resolves once the
// page has handled the answer: a volume it opened would have been asked for.
async function volumesAnswered(page, act) {
  const listed = page.waitForEvent('requestfinished', (r) => r.url().endsWith('/ipc/list_volumes'));
  await act();
  await listed;
  await pageTasksRun(page);
  await requestsReported(page);
}

// Buttons of the bottom bar take clicks only while it shows, for a while
// after the pointer last moved near the bottom edge. The pointer moves onto
// the button until the bar shows under it, and the press follows that move
// at once.
async function clickInBar(page, selector) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  assert.ok(VIEWPORT.height - y <= 64, `${selector} lies near the bottom edge`);
  let nudge = 0;
  await waitUntil(async () => {
    nudge = 1 - nudge;
    await page.mouse.move(x + nudge, y);
    return page.evaluate(
      ({ x: px, y: py, sel }) =>
        document.getElementById('bar').className === 'show' && document.elementFromPoint(px, py)?.closest(sel) !== null,
      { x: x + nudge, y, sel: selector },
    );
  }, `the bar under ${selector}`);
  await page.mouse.down();
  await page.mouse.up();
}

const pageWidth = async (page) => Math.round((await page.locator('#page').boundingBox()).width);

// A side button ("back" or "forward") pressed, optionally turning the wheel
// ({deltaX, deltaY} each) while held, then released: events the page's own
// mouse cannot make. They come through `channel`: "browser", Chromium's input
// protocol, or "shell", the shell's events, as the desktop program hands on
// the side buttons that its web view keeps from the page; the page makes
// those into DOM events.
const SIDE_BUTTONS = {
  back: { button: 3, buttons: 8 },
  forward: { button: 4, buttons: 16 },
};

async function sideButtonThroughBrowser({ cdp }, button, wheels) {
  const at = { x: CENTRE.x, y: CENTRE.y };
  const { buttons } = SIDE_BUTTONS[button];
  await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', button, buttons, clickCount: 1, ...at });
  for (const { deltaX = 0, deltaY = 0 } of wheels) {
    await cdp.send('Input.dispatchMouseEvent', { type: 'mouseWheel', deltaX, deltaY, buttons, ...at });
  }
  await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', button, buttons: 0, clickCount: 1, ...at });
}

// Resolves once the page has handled the release, as the browser's channel
// does, so that the keys a test presses next come after it.
async function sideButtonThroughShell({ page, testApi }, button, wheels) {
  const at = { position: CENTRE, ctrlKey: false };
  const { button: number, buttons } = SIDE_BUTTONS[button];
  await page.evaluate(() => {
    window.sideButtonReleased = false;
    window.addEventListener('mouseup', () => setTimeout(() => (window.sideButtonReleased = true)), { once: true });
  });
  await testApi('event', { type: 'mousedown', button: number, buttons, ...at });
  for (const { deltaX = 0, deltaY = 0 } of wheels) {
    // The shell counts the wheel in notches.
    await testApi('event', { type: 'wheel', deltaX: Math.sign(deltaX), deltaY: Math.sign(deltaY), buttons, ...at });
  }
  await testApi('event', { type: 'mouseup', button: number, buttons: 0, ...at });
  await page.waitForFunction(() => window.sideButtonReleased);
}

const SIDE_BUTTON_CHANNELS = { browser: sideButtonThroughBrowser, shell: sideButtonThroughShell };

const sideButton = (s, channel, button, wheels = []) => SIDE_BUTTON_CHANNELS[channel](s, button, wheels);

async function keysAndClicks(s) {
  const { page, open } = s;
  await open(volume(1));
  await waitForCounter(page, '1 / 12');
  const steps = [
    ['ArrowRight', '2 / 12'],
    ['ArrowRight', '3 / 12'],
    ['ArrowLeft', '2 / 12'],
    ['End', '12 / 12'],
    ['Home', '1 / 12'],
  ];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    await waitForCounter(page, expected);
  }

  // The wheel and the buttons, one step per event.
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.mouse.wheel(0, 100);
  await waitForCounter(page, '2 / 12');
  await page.mouse.wheel(0, -100);
  await waitForCounter(page, '1 / 12');
  await page.mouse.wheel(80, 0);
  await staysAt(page, '1 / 12', 'a horizontal wheel');
  await page.mouse.move(500, 15);
  await page.mouse.wheel(0, 100);
  await staysAt(page, '1 / 12', 'the wheel over the top bar');
  await page.mouse.click(CENTRE.x, CENTRE.y);
  await waitForCounter(page, '2 / 12');
  await page.mouse.click(CENTRE.x, CENTRE.y, { button: 'right' });
  await waitForCounter(page, '1 / 12');

  // The bar shows near the bottom edge; its buttons turn one page, not two.
  await clickInBar(page, '#next');
  await waitForCounter(page, '2 / 12');
  await staysAt(page, '2 / 12', 'a bar button is no page click');
  await clickInBar(page, '#prev');
  await waitForCounter(page, '1 / 12');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.waitForFunction(() => !document.getElementById('bar').classList.contains('show'));

  // The seek bar moves pages on every input event.
  await page.evaluate(() => {
    const seek = document.getElementById('seek');
    seek.value = '6';
    seek.dispatchEvent(new Event('input'));
  });
  await waitForCounter(page, '7 / 12');
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');

  // An open dropdown takes the left click; the right click still turns back.
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '2 / 12');
  const menuHidden = () => page.evaluate(() => document.getElementById('display-menu').classList.contains('hidden'));
  await page.click('#display-menu-btn');
  assert.equal(await menuHidden(), false);
  await page.mouse.click(CENTRE.x, CENTRE.y, { button: 'right' });
  await waitForCounter(page, '1 / 12');
  assert.equal(await menuHidden(), false, 'a right click leaves the dropdown open');
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '2 / 12');
  await page.mouse.click(CENTRE.x, CENTRE.y);
  await staysAt(page, '2 / 12', 'a click while a dropdown is open');
  assert.equal(await menuHidden(), true, 'the click closes the dropdown');
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');

  // B marks the page; Ctrl+B opens the list and leaves the mark alone.
  const marked = () => page.evaluate(() => document.getElementById('bookmark-btn').classList.contains('marked'));
  const listShown = () => page.evaluate(() => !document.getElementById('bookmarks').classList.contains('hidden'));
  await page.keyboard.press('b');
  await page.waitForFunction(() => document.getElementById('bookmark-btn').classList.contains('marked'));
  await page.keyboard.press('Control+b');
  await page.waitForFunction(() => !document.getElementById('bookmarks').classList.contains('hidden'));
  assert.equal(await marked(), true, 'Ctrl+B does not unmark the page');
  await page.keyboard.press('Escape');
  assert.equal(await listShown(), false);
  await page.keyboard.press('b');
  await page.waitForFunction(() => !document.getElementById('bookmark-btn').classList.contains('marked'));
}

async function zoomAndDrag(s) {
  const { page } = s;
  const fitted = await pageWidth(page);
  // "+" zooms in, and so does "=" where "+" needs Shift; "0" resets.
  await page.keyboard.press('+');
  await page.waitForFunction((w) => document.getElementById('page').getBoundingClientRect().width > w + 1, fitted);
  const once = await pageWidth(page);
  assert.ok(Math.abs(once - fitted * 1.25) <= 2, `one zoom step: ${once} from ${fitted}`);
  await page.keyboard.press('=');
  await page.waitForFunction((w) => document.getElementById('page').getBoundingClientRect().width > w + 1, once);
  await page.keyboard.press('0');
  await page.waitForFunction((w) => Math.round(document.getElementById('page').getBoundingClientRect().width) === w, fitted);

  // The back button held with the wheel zooms; its release turns no page.
  // A plain back click turns one page back, a forward click one on.
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '2 / 12');
  for (const channel of Object.keys(SIDE_BUTTON_CHANNELS)) {
    await page.keyboard.press('0');
    await page.waitForFunction((w) => Math.round(document.getElementById('page').getBoundingClientRect().width) === w, fitted);
    await sideButton(s, channel, 'back', [{ deltaY: -100 }]);
    await page.waitForFunction((w) => document.getElementById('page').getBoundingClientRect().width > w + 1, fitted);
    assert.ok(Math.abs((await pageWidth(page)) - fitted * 1.15) <= 2, `${channel}: the wheel zooms by 1.15`);
    await staysAt(page, '2 / 12', `${channel}: the release of a back button used for zooming`);
    await sideButton(s, channel, 'back');
    await waitForCounter(page, '1 / 12');
    await sideButton(s, channel, 'forward');
    await waitForCounter(page, '2 / 12');
  }

  // Ctrl with the wheel zooms too, about the pointer.
  await page.keyboard.down('Control');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await page.waitForFunction((w) => document.getElementById('page').getBoundingClientRect().width > w * 1.2, fitted);
  await staysAt(page, '2 / 12', 'Ctrl and the wheel');

  // Zoomed in, a drag pans; more than 2 px swallows the click, 2 px does not.
  const drag = async (dx) => {
    await page.mouse.move(CENTRE.x, CENTRE.y);
    await page.mouse.down();
    await page.mouse.move(CENTRE.x + dx, CENTRE.y);
    await page.mouse.up();
  };
  await drag(3);
  await staysAt(page, '2 / 12', 'a 3 px drag');
  await drag(2);
  await waitForCounter(page, '3 / 12');
  await page.keyboard.press('0');
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
}

// Rebound keys: a binding with Ctrl is not its key alone, and back.
async function rebinding(s) {
  const { page } = s;
  await page.evaluate(() =>
    localStorage.setItem('keymap', JSON.stringify({ next: { key: 'x', ctrl: true }, prev: { key: 'x' } })),
  );
  await reloadWithHistory(page);
  await s.open(volume(1));
  await waitForBook(page, 12);
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
  await page.keyboard.press('Control+x');
  await waitForCounter(page, '2 / 12');
  await page.keyboard.press('Control+x');
  await waitForCounter(page, '3 / 12');
  await page.keyboard.press('Shift+X');
  await waitForCounter(page, '2 / 12');
  await page.keyboard.press('ArrowRight');
  await staysAt(page, '2 / 12', 'the old key of a rebound action', { prev: 'x', next: 'Control+x' });
  await page.evaluate(() => localStorage.removeItem('keymap'));
  await reloadWithHistory(page);
}

async function volumesAndEnds(s) {
  const { page, open, ipc } = s;
  const setEnd = (mode) => page.evaluate((m) => fetch('/ipc/set_end_behavior', {
    method: 'POST',
    headers: { 'X-Korvelanth-Token': new URL(location.href).searchParams.get('token') },
    body: JSON.stringify({ mode: m }),
  }), mode);

  // Back from page 1 opens the previous volume at its last page; before the
  // first volume nothing happens.
  await open(volume(2));
  await waitForCounter(page, '1 / 4');
  await page.keyboard.press('ArrowLeft');
  await waitForCounter(page, '12 / 12');
  assert.equal(ipc.filter((c) => c.name === 'list_volumes').at(-1).args.anchor, volume(2));
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
  const opensBefore = ipc.filter((c) => c.name === 'open_archive').length;
  await volumesAnswered(page, () => page.keyboard.press('ArrowLeft'));
  await staysAt(page, '1 / 12', 'back from the first volume');
  assert.equal(ipc.filter((c) => c.name === 'open_archive').length, opensBefore);

  // "loop" (the start's default) goes round the same book.
  await page.keyboard.press('End');
  await waitForCounter(page, '12 / 12');
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '1 / 12');

  // "next" opens the next volume at its saved page, and stops at the last.
  await setEnd('next');
  await reloadWithHistory(page);
  await open(volume(1));
  await waitForBook(page, 12);
  await page.keyboard.press('End');
  await waitForCounter(page, '12 / 12');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.mouse.wheel(0, 100);
  await waitForCounter(page, '1 / 4');
  await page.keyboard.press('End');
  await waitForCounter(page, '4 / 4');
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '1 / 3');
  await page.keyboard.press('End');
  await waitForCounter(page, '3 / 3');
  await volumesAnswered(page, () => page.keyboard.press('ArrowRight'));
  await staysAt(page, '3 / 3', 'past the last volume');

  // The forward button with the wheel: the previous volume turned up, the
  // next turned down, and its release turns no page. Through the browser
  // only: the host may hand shell events pushed now to the poll of the page
  // before the reload above, which is gone (the desktop smoke test moves
  // volumes this way through the shell).
  await sideButton(s, 'browser', 'forward', [{ deltaY: -100 }]);
  await waitForCounter(page, '4 / 4');
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 4');
  await sideButton(s, 'browser', 'forward', [{ deltaX: 100 }]);
  await staysAt(page, '1 / 4', 'the release of a forward button used with the wheel');
  await sideButton(s, 'browser', 'forward', [{ deltaY: 100 }]);
  await waitForCounter(page, '3 / 3');
  await setEnd('loop');
}

// The end-of-book choice of the main menu, which is closed again.
async function chooseEnd(page, mode) {
  await page.click('#menu-btn');
  await page.click(`#menu [data-end="${mode}"]`);
  await page.click('#menu-btn');
}

// Turns past an end while a volume move runs start no other move: five wheel
// notches past the last page with "next", or back from page 1, open the
// neighbouring folder volume once and ask its subfolder question once. The
// list of volumes is held back until every notch has been handled.
async function oneVolumeMove(s) {
  const { page, ipc, testApi } = s;
  const folders = (name) => join(fixtures, 'folders', name);
  const asked = async () => (await testApi('calls')).filter((c) => c.facility === 'ask').length;
  const count = (name) => ipc.filter((c) => c.name === name).length;
  await s.open(folders('a'));
  await waitForCounter(page, '1 / 3');
  await chooseEnd(page, 'next');
  const cases = [
    ['five notches down past the last page', 'End', '3 / 3', 100, '1 / 2'],
    ['five notches up from page 1', 'Home', '1 / 2', -100, '3 / 3'],
  ];
  for (const [what, key, from, deltaY, opened] of cases) {
    await page.keyboard.press(key);
    await waitForCounter(page, from);
    const before = { lists: count('list_volumes'), opens: count('open_folder'), asks: await asked() };
    const release = deferred();
    await page.route('**/ipc/list_volumes', async (route) => {
      await release.promise;
      await route.continue();
    });
    await page.mouse.move(CENTRE.x, CENTRE.y);
    for (let i = 0; i < 5; i += 1) await page.mouse.wheel(0, deltaY);
    await pageTasksRun(page);
    await requestsReported(page);
    assert.equal(count('list_volumes') - before.lists, 1, `${what}: volume lists asked for`);
    release.resolve();
    await waitForCounter(page, opened);
    await page.unroute('**/ipc/list_volumes');
    await requestsReported(page);
    assert.equal(count('open_folder') - before.opens, 1, `${what}: folder opens`);
    assert.equal((await asked()) - before.asks, 1, `${what}: subfolder questions`);
  }
  await chooseEnd(page, 'loop');
}

// Spread mode: pairs follow the reader, not even indices.
async function spreads(s) {
  const { page } = s;
  await page.evaluate(() => localStorage.setItem('spreadMode', 'true'));
  await reloadWithHistory(page);
  await s.open(volume(1));
  await waitForBook(page, 12);
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  const wheels = [
    [100, '2-3 / 12'],
    [100, '4-5 / 12'],
    [-100, '2-3 / 12'],
    [-100, '1 / 12'],
  ];
  for (const [deltaY, expected] of wheels) {
    await page.mouse.wheel(0, deltaY);
    await waitForCounter(page, expected);
  }
  // One page in key order, whatever is shown: the pairing moves.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, '3-4 / 12');
  await page.mouse.wheel(0, 100);
  await waitForCounter(page, '5-6 / 12');
  await page.evaluate(() => localStorage.removeItem('spreadMode'));
  await reloadWithHistory(page);
}

const barShown = (page) => page.evaluate(() => document.getElementById('bar').classList.contains('show'));

async function centreOf(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Resolves once `ms` have passed on the page's own timers, with the number of
// frames on which the bar was not shown. No event tells that the bar did not
// hide, but timers of an equal or shorter delay set earlier run first: once
// this one has run, the bar's hide timer set before it has had its turn.
const barGapsDuring = (page, ms) =>
  page.evaluate(
    (wait) =>
      new Promise((resolve) => {
        const bar = document.getElementById('bar');
        let gaps = 0;
        let running = true;
        const look = () => {
          if (!bar.classList.contains('show')) gaps += 1;
          if (running) requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
        setTimeout(() => {
          running = false;
          if (!bar.classList.contains('show')) gaps += 1;
          resolve(gaps);
        }, wait);
      }),
    ms,
  );

// Longer than the bar's 1.4 s.
const PAST_BAR_TIMER_MS = 2000;

// The bottom bar stays under a resting pointer and under the open shelf
// strip, and a press on the place of the hidden bar only shows it.
async function barUnderPointer(s) {
  const { page, open } = s;
  await open(volume(1));
  await waitForBook(page, 12);
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
  await page.keyboard.press('End');
  await waitForCounter(page, '12 / 12');

  // Resting on "◀", also through the page turn it makes.
  const prev = await centreOf(page, '#prev');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.mouse.move(prev.x, prev.y);
  assert.equal(await barShown(page), true);
  assert.equal(await barGapsDuring(page, PAST_BAR_TIMER_MS), 0, 'the bar hid under the resting pointer');
  await page.screenshot({ path: join(shots, 'bar-pointer-resting.png') });
  await page.mouse.down();
  await page.mouse.up();
  await waitForCounter(page, '11 / 12');
  assert.equal(await barGapsDuring(page, PAST_BAR_TIMER_MS), 0, 'the bar hid after a page turn under the pointer');
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.waitForFunction(() => !document.getElementById('bar').classList.contains('show'));

  // The open shelf strip holds the bar below it, with the pointer on the
  // strip, away from both, and after a page turn.
  await page.mouse.move(prev.x, prev.y);
  await page.click('#shelf-btn');
  await page.waitForSelector('#shelf', { state: 'visible' });
  const shelf = await page.locator('#shelf').boundingBox();
  await page.mouse.move(shelf.x + shelf.width / 2, shelf.y + shelf.height / 2);
  assert.equal(await barGapsDuring(page, PAST_BAR_TIMER_MS), 0, 'the bar hid under the pointer on the shelf');
  await page.mouse.move(CENTRE.x, shelf.y - 100);
  await page.keyboard.press('ArrowLeft');
  await waitForCounter(page, '10 / 12');
  assert.equal(await barGapsDuring(page, PAST_BAR_TIMER_MS), 0, 'the bar hid below the open shelf');
  const bar = await page.locator('#bar').boundingBox();
  assert.equal(Math.round(shelf.y + shelf.height), Math.round(bar.y), 'a gap between the shelf and the bar');
  await page.screenshot({ path: join(shots, 'bar-below-shelf.png') });
  await page.click('#shelf-close');
  await page.waitForSelector('#shelf', { state: 'hidden' });
  await page.waitForFunction(() => !document.getElementById('bar').classList.contains('show'));

  // A pan drag shows no bar, so a zoomed page dragged down leaves the pointer
  // on the hidden bar's "◀". A press there shows the bar and turns no page:
  // the grid, which opens at once on the page the reader is at, says so.
  const fitted = await pageWidth(page);
  await page.keyboard.press('+');
  await page.keyboard.press('+');
  await page.waitForFunction((w) => document.getElementById('page').getBoundingClientRect().width > w * 1.5, fitted);
  await page.mouse.move(CENTRE.x, CENTRE.y);
  await page.waitForFunction(() => !document.getElementById('bar').classList.contains('show'));
  await page.mouse.down();
  await page.mouse.move(prev.x, prev.y, { steps: 5 });
  await page.mouse.up();
  assert.equal(await barShown(page), false, 'a pan drag showed the bar');
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await barShown(page), true, 'a press on the hidden bar shows it');
  await page.keyboard.press('a');
  assert.equal(
    await page.$eval('#grid-scroll .current', (cell) => cell.dataset.idx),
    '9',
    'the press on the hidden bar turned a page',
  );
  await page.keyboard.press('Escape');
  await page.keyboard.press('0');
  await page.waitForFunction((w) => Math.round(document.getElementById('page').getBoundingClientRect().width) === w, fitted);
  // The bar hides a while after the press unless the pointer is over it, and
  // on a loaded machine the grid opened and closed above it may leave that
  // unnoticed until then: the pointer moves onto "▶" to show it again.
  const next = await page.locator('#next').boundingBox();
  await page.mouse.move(next.x + next.width / 2, next.y + next.height / 2);
  await page.waitForFunction(() => document.getElementById('bar').classList.contains('show'));
  await page.click('#next');
  await waitForCounter(page, '11 / 12');
}

// The resume question takes the keys: "continue" has the focus, Enter takes
// the focused answer and Escape cancels, after a menu opened over it.
async function resumeByKeys(s) {
  const { page, testApi } = s;
  const focused = () => page.evaluate(() => document.activeElement.id);
  const dialogShown = () => page.evaluate(() => !document.getElementById('resume-dialog').classList.contains('hidden'));
  // The first volume is open, from the bar's checks.
  await page.keyboard.press('Home');
  await waitForCounter(page, '1 / 12');
  const saved = page.waitForResponse(
    (r) => r.url().endsWith('/ipc/save_position') && JSON.parse(r.request().postData()).page === 2,
  );
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await Promise.all([waitForCounter(page, '3 / 12'), saved]);

  await reloadWithHistory(page);
  assert.equal(await focused(), 'resume-continue');
  assert.equal(await page.locator('#resume-page').textContent(), '3');
  await page.screenshot({ path: join(shots, 'resume-question.png') });
  await page.keyboard.press('Enter');
  await waitForCounter(page, '3 / 12');
  assert.equal(await dialogShown(), false);

  await reloadWithHistory(page);
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'resume-restart');
  await page.keyboard.press('Enter');
  await waitForCounter(page, '1 / 12');

  // A press on the box keeps the focus on its answers.
  await reloadWithHistory(page);
  await page.mouse.click(CENTRE.x, (await page.locator('.resume-head').boundingBox()).y + 4);
  assert.equal(await focused(), 'resume-continue');
  await page.click('#settings-menu-btn');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('settings-menu').classList.contains('hidden')), true);
  assert.equal(await dialogShown(), true, 'Escape closed the menu and cancelled the question');
  await testApi('answers', { open_file: [volume(3)] });
  await page.keyboard.press('Escape');
  await waitForBook(page, 3);
  assert.equal(await dialogShown(), false);
}

// Ten quick turns are saved once, with the last page, and that page is where
// the book opens after the host restarts on the same records.
async function positionSaving(session) {
  const first = await readerSession(session, 'save', 'records-saved', { clock: true });
  const { page, ipc } = first;
  const saves = () => ipc.filter((c) => c.name === 'save_position').map((c) => c.args);
  await first.open(volume(1));
  await waitForCounter(page, '1 / 12');
  await page.clock.runFor(SAVE_DELAY_PASSED_MS);
  await requestsReported(page);
  assert.equal(saves().length, 0, 'an open saves nothing');
  // Sent within one task, so that a busy machine cannot stretch the burst
  // past the save delay.
  await page.evaluate(() => {
    for (let i = 0; i < 10; i += 1) {
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
    }
  });
  await waitForCounter(page, '11 / 12');
  await page.clock.runFor(SAVE_DELAY_PASSED_MS);
  await requestsReported(page);
  assert.deepEqual(saves(), [{ anchor: volume(1), page: 10 }]);
  await first.close();

  const second = await readerSession(session, 'restart', 'records-saved');
  await second.page.waitForSelector('#resume-dialog:not(.hidden)');
  assert.equal(await second.page.locator('#resume-page').textContent(), '11');
  await second.page.click('#resume-continue');
  await waitForCounter(second.page, '11 / 12');
  await second.close();
}

runE2e('input', { binary, viewport: VIEWPORT }, async ({ session }) => {
  mkdirSync(shots, { recursive: true });
  const s = await readerSession(session, 'input');
  await keysAndClicks(s);
  await zoomAndDrag(s);
  await rebinding(s);
  await volumesAndEnds(s);
  await oneVolumeMove(s);
  await spreads(s);
  await barUnderPointer(s);
  await resumeByKeys(s);
  await s.close();
  await positionSaving(session);
});
