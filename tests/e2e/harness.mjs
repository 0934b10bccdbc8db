// What the browser tests share: starting the command host, its test API and
// headless Chromium (Debian's /usr/bin/chromium).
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

export function launchBrowser(userDataDir, viewport = undefined) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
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

// One host with its own records and one browser page on it; `ipc` lists the
// commands the page sent, with their arguments. Host and browser go into
// `started`, so that the caller ends them also when a check fails.
export async function openSession({ binary, work, name, viewport, started, hostArgs = [] }) {
  const { host, url } = await startHost(binary, testEnv(work, `records-${name}`), hostArgs);
  started.push(host);
  const browser = await launchBrowser(join(work, `browser-${name}`), viewport);
  started.push(browser);
  const page = browser.pages()[0] ?? (await browser.newPage());
  // Generous: pdf.js and the sanitizer build are slow on a busy machine.
  page.setDefaultTimeout(60000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  const ipc = [];
  page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    if (path.startsWith('/ipc/')) ipc.push({ name: path.slice(5), args: JSON.parse(request.postData() || '{}') });
  });
  const close = async () => {
    await browser.close();
    host.kill();
    assert.deepEqual(errors, [], `page errors in ${name}`);
  };
  return { page, url, testApi: testApiOf(url), ipc, close };
}

// Runs `body(work)` in a fresh temporary folder; afterwards ends every host
// and browser in `started` and removes the folder, also when `body` fails,
// which then exits with status 1.
export function runInWorkFolder(prefix, started, body) {
  const work = mkdtempSync(join(tmpdir(), prefix));
  const run = async () => {
    try {
      await body(work);
    } finally {
      for (const item of started) {
        if (item.kill) item.kill();
        else await item.close().catch(() => {});
      }
      rmSync(work, { recursive: true, force: true });
    }
  };
  run().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
