// What the browser tests share: starting the command host, its test API,
// headless Chromium (Debian's /usr/bin/chromium) and reading back the colour
// the screen shows.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const uiDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const { chromium } = createRequire(join(uiDir, 'package.json'))('playwright-core');

// Resolves once the host has printed its page's address.
export function startHost(binary, env, args = []) {
  const host = spawn(binary, args, { stdio: ['ignore', 'pipe', 'inherit'], env });
  return new Promise((resolve, reject) => {
    host.on('error', reject);
    host.on('exit', (code) => reject(new Error(`korvelanth-host exited with ${code}`)));
    createInterface({ input: host.stdout }).once('line', (line) => resolve({ host, url: line }));
  });
}

// Records and configuration go to the test's own folders, never to the user's.
export function testEnv(work, records) {
  return { ...process.env, APPDATA: join(work, records), XDG_CONFIG_HOME: join(work, 'config') };
}

// The host's test API (scripted answers, events, the list of calls).
export function testApiOf(url) {
  const { origin, searchParams } = new URL(url);
  const token = searchParams.get('token');
  return (path, body) =>
    fetch(`${origin}/test/${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { 'X-Korvelanth-Token': token, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((r) => r.json());
}

// How long a wait for a condition may take before the test fails: generous,
// as the sanitizer build on a machine with every core busy is slow.
export const WAIT_MS = 180000;

// Polls `check` (sync or async) until it holds; fails after `timeoutMs`.
export async function waitUntil(check, what, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A promise and the function that resolves it.
export function deferred() {
  let resolve;
  const promise = new Promise((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

// Resolves once the page has run the tasks queued before this call: a reply
// it had already received (its request finished) has been handled by then.
export function pageTasksRun(page) {
  return page.evaluate(async () => {
    for (let i = 0; i < 2; i += 1) {
      await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      });
    }
  });
}

let probes = 0;

// Resolves once every request the page sent before this call has been
// reported to the test: the page's requests are reported in the order it
// sends them, so a probe it sends now is reported after them. Whatever the
// page would have sent in answer to an input it has handled is then seen.
export async function requestsReported(page) {
  probes += 1;
  const path = `/__probe/${probes}`;
  const probe = page.waitForRequest((request) => new URL(request.url()).pathname === path);
  await page.evaluate((p) => {
    fetch(p).catch(() => {});
  }, path);
  await probe;
}

export function launchBrowser(userDataDir, viewport = undefined, deviceScaleFactor = undefined) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
    deviceScaleFactor,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// Runs `body({ work, session })` in a fresh temporary folder, removed
// afterwards. `session(name, { records, hostArgs, deviceScaleFactor })`
// starts a host on its records folder (by default its own) and a browser
// page on it (at that device pixel ratio when one is given); `ipc` lists
// the commands the page sent, with their arguments, `invoke` sends a command
// itself, and `close` fails on any
// page error. Every host and browser started is ended also when a check
// fails, so that none outlives the test; a failure exits with status 1.
export async function runE2e(title, { binary, viewport }, body) {
  const work = mkdtempSync(join(tmpdir(), `korvelanth-${title}-`));
  const started = [];
  async function session(name, { records = `records-${name}`, hostArgs = [], deviceScaleFactor } = {}) {
    const { host, url } = await startHost(binary, testEnv(work, records), hostArgs);
    started.push(host);
    const browser = await launchBrowser(join(work, `browser-${name}`), viewport, deviceScaleFactor);
    started.push(browser);
    const page = browser.pages()[0] ?? (await browser.newPage());
    page.setDefaultTimeout(WAIT_MS);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    const ipc = [];
    page.on('request', (request) => {
      const path = new URL(request.url()).pathname;
      if (path.startsWith('/ipc/')) ipc.push({ name: path.slice(5), args: JSON.parse(request.postData() || '{}') });
    });
    const { origin, searchParams } = new URL(url);
    const invoke = (command, args) =>
      fetch(`${origin}/ipc/${command}`, {
        method: 'POST',
        headers: { 'X-Korvelanth-Token': searchParams.get('token') },
        body: JSON.stringify(args),
      }).then((r) => r.json());
    const close = async () => {
      await browser.close();
      host.kill();
      assert.deepEqual(errors, [], `page errors in ${name}`);
    };
    return { page, browser, url, testApi: testApiOf(url), ipc, invoke, close };
  }
  try {
    await body({ work, session });
    console.log(`${title} e2e: all checks passed`);
  } catch (error) {
    console.error(error);
    process.exitCode = 1;
  } finally {
    for (const item of started) {
      if (item.kill) item.kill();
      else await item.close().catch(() => {});
    }
    rmSync(work, { recursive: true, force: true });
  }
}

// The screen's colours at `points` ([x, y] each), read back from one
// screenshot through the page's own decoder.
export async function pixelsAt(page, points) {
  const shot = await page.screenshot();
  return page.evaluate(
    async ({ data, points }) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
    },
    { data: shot.toString('base64'), points: points.map(([x, y]) => [Math.round(x), Math.round(y)]) },
  );
}

// The screen's colour at (x, y).
export async function pixelAt(page, x, y) {
  const [colour] = await pixelsAt(page, [[x, y]]);
  return colour;
}

// Picks a fit mode in the display menu as a user does, closing the menu after.
export async function chooseFit(page, fit) {
  await page.click('#display-menu-btn');
  await page.click(`#display-menu [data-fit="${fit}"]`);
  await page.click('#display-menu-btn');
}
