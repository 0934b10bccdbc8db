// Drives the command host's page in headless Chromium: the command bridge
// (JSON, bytes, errors), the shell facilities, the link opener, drag-and-drop
// events and pdf.js with its module worker; and that the history, the
// settings, the shelf and the bookmarks one run of the host writes are read by
// the next run.
//
// Usage: node host_e2e.mjs PATH/TO/korvelanth-host
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { request } from 'node:http';
import { deflateSync } from 'node:zlib';
import { launchBrowser, requestsReported, startHost, testApiOf, testEnv, waitUntil } from './harness.mjs';

// The status of a GET whose Host header names another server.
function statusWithHost(origin, host, token) {
  return new Promise((resolve, reject) => {
    const req = request(`${origin}/index.html`, { headers: { Host: host, 'X-Korvelanth-Token': token } });
    req.on('response', (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
    req.end();
  });
}

// A one-page PDF with a correct cross-reference table.
function minimalPdf() {
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>',
  ];
  let text = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const offset = text.length;
    text += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return offset;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) text += `${String(offset).padStart(10, '0')} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return text;
}

// A one-colour RGB PNG, written by hand.
function solidPng(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind, data) => {
    const body = Buffer.concat([Buffer.from(kind, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x80)]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(Array(height).fill(row)))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Runs one command on a host outside the browser and returns its JSON reply.
async function invokeOn(url, name, args) {
  const { origin, searchParams } = new URL(url);
  const reply = await fetch(`${origin}/ipc/${name}`, {
    method: 'POST',
    headers: {
      'X-Korvelanth-Token': searchParams.get('token'),
      'Content-Type': 'application/json',
    },
    body: JSON.stringify(args),
  });
  const text = await reply.text();
  assert.equal(reply.status, 200, text);
  return JSON.parse(text);
}

async function checkRecordsPersist(binary, work) {
  const env = testEnv(work, 'persisted');
  const first = await startHost(binary, env);
  const position = { anchor: '/books/a.cbz', page: 7 };
  assert.equal(await invokeOn(first.url, 'save_position', position), null);
  assert.equal(await invokeOn(first.url, 'set_end_behavior', { mode: 'next' }), null);
  const settings = { auto: false, shrinkFilter: 'box', enlargeFilter: 'mitchell', unsharp: 0.5 };
  assert.equal(await invokeOn(first.url, 'set_settings', { settings }), null);
  const book = join(work, 'marked');
  mkdirSync(book);
  writeFileSync(join(book, '1.png'), solidPng(40, 20));
  await invokeOn(first.url, 'open_folder', { path: book, recursive: false, reset: true });
  const bookmark = await invokeOn(first.url, 'add_bookmark', { anchor: book, page: 0 });
  assert.match(bookmark.thumbBase64, /^\/9j\//);
  assert.equal(await invokeOn(first.url, 'add_to_shelf', { anchor: book, page: 0 }), null);
  first.host.kill();
  await once(first.host, 'exit');
  for (const name of ['history.json', 'settings.json', 'bookmarks.json', 'shelf.json']) {
    assert.ok(existsSync(join(work, 'persisted', 'Korvelanth', name)), name);
  }

  const second = await startHost(binary, env);
  try {
    assert.deepEqual(await invokeOn(second.url, 'get_history', {}), {
      lastOpened: '/books/a.cbz',
      positions: { '/books/a.cbz': 7 },
      endBehavior: 'next',
    });
    assert.deepEqual(await invokeOn(second.url, 'get_settings', {}), settings);
    assert.deepEqual(await invokeOn(second.url, 'list_bookmarks', {}), [bookmark]);
    assert.equal(await invokeOn(second.url, 'find_bookmark', { anchor: book, page: 0 }), 1);
    const [item] = await invokeOn(second.url, 'list_shelf', {});
    assert.deepEqual(item, {
      anchor: book,
      fileName: 'marked',
      thumbBase64: bookmark.thumbBase64,
      exists: true,
    });
    assert.equal(await invokeOn(second.url, 'is_in_shelf', { anchor: book }), true);
  } finally {
    second.host.kill();
  }
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'korvelanth-e2e-'));
  const { host, url } = await startHost(process.argv[2], testEnv(work, 'records'));
  const origin = new URL(url).origin;
  const token = new URL(url).searchParams.get('token');
  const testApi = testApiOf(url);

  const userDataDir = join(work, 'browser');
  const browser = await launchBrowser(userDataDir);
  try {
    // Requests without the token, or for another Host, are refused.
    assert.equal((await fetch(`${origin}/index.html`)).status, 403);
    assert.equal(
      (await fetch(`${origin}/ipc/get_launch_path`, { method: 'POST', body: '{}' })).status,
      403,
    );
    assert.equal((await fetch(`${origin}/index.html?token=${'0'.repeat(64)}`)).status, 403);
    const port = new URL(url).port;
    assert.equal(await statusWithHost(origin, `127.0.0.1:${port}`, token), 200);
    assert.equal(await statusWithHost(origin, `rebound.example:${port}`, token), 403);

    const page = browser.pages()[0] ?? (await browser.newPage());
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error));
    const consoleLines = [];
    page.on('console', (line) => consoleLines.push(line.text()));
    await page.goto(url);
    await page.waitForFunction(
      () => document.getElementById('about-version').textContent === 'バージョン 1.1.1',
    );

    // The front-end files carry the policy as a header, and the page keeps
    // to it: an inline script and an inline handler are refused, a blob:
    // image loads.
    for (const path of ['/index.html', '/assets/index.js']) {
      const reply = await fetch(`${origin}${path}`, { headers: { 'X-Korvelanth-Token': token } });
      assert.match(reply.headers.get('content-security-policy') ?? '', /script-src 'self'/, path);
    }
    const policy = await page.evaluate(async () => {
      const refused = [];
      // Each refusal is reported by an event of its own, some time after it.
      let bothReported;
      const reported = new Promise((done) => {
        bothReported = done;
      });
      document.addEventListener('securitypolicyviolation', (e) => {
        refused.push(e.violatedDirective);
        if (refused.length === 2) bothReported();
      });
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.body.append(script);
      const button = document.createElement('button');
      button.setAttribute('onclick', 'window.handlerRan = true');
      document.body.append(button);
      button.click();
      button.remove();
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      const image = new Image();
      image.src = URL.createObjectURL(await new Promise((done) => canvas.toBlob(done)));
      await image.decode();
      await Promise.race([reported, new Promise((done) => setTimeout(done, 30000))]);
      return { inlineRan: window.inlineRan, handlerRan: window.handlerRan, refused: refused.sort() };
    });
    assert.deepEqual(policy, {
      inlineRan: undefined,
      handlerRan: undefined,
      refused: ['script-src-attr', 'script-src-elem'],
    });

    // The page's own requests carry the token through the cookie set above.
    const commands = await page.evaluate(async () => {
      const shell = await import('/assets/index.js');
      const rejection = (promise) => promise.then(() => 'resolved', (message) => message);
      return {
        progress: await shell.invoke('get_thumb_progress'),
        launchPath: await shell.invoke('get_launch_path', {}),
        unknown: await rejection(shell.invoke('x')),
        badArgs: await rejection(shell.invoke('get_page', { index: 'a' })),
        missingArg: await rejection(shell.invoke('get_page')),
      };
    });
    assert.deepEqual(commands, {
      progress: { completed: 0, total: 0 },
      launchPath: null,
      unknown: 'Command x not found',
      badArgs: 'invalid args `index` for command `get_page`: invalid type: string "a", expected u64',
      missingArg:
        'invalid args `index` for command `get_page`: command get_page missing required key index',
    });

    // Byte replies arrive as an ArrayBuffer, every byte value intact: a file
    // read whole, and a page of an opened folder.
    const allBytes = Buffer.from(Array.from({ length: 512 }, (_, i) => (i * 7) % 256));
    const bookDir = join(work, 'book');
    mkdirSync(bookDir);
    writeFileSync(join(work, 'bytes.bin'), allBytes);
    writeFileSync(join(bookDir, '001.png'), allBytes.subarray(0, 300));
    const bytes = await page.evaluate(
      async ({ file, folder }) => {
        const shell = await import('/assets/index.js');
        const asList = (reply) =>
          reply instanceof ArrayBuffer ? Array.from(new Uint8Array(reply)) : `not bytes: ${reply}`;
        const opened = await shell.invoke('open_folder', {
          path: folder,
          recursive: false,
          reset: true,
        });
        return {
          file: asList(await shell.invoke('read_file_bytes', { path: file })),
          opened,
          page: asList(await shell.invoke('get_page', { index: 0 })),
        };
      },
      { file: join(work, 'bytes.bin'), folder: bookDir },
    );
    assert.deepEqual(bytes, {
      file: Array.from(allBytes),
      opened: { count: 1, initialIndex: 0, dir: bookDir },
      page: Array.from(allBytes.subarray(0, 300)),
    });

    // Binary files arrive intact: the logo is a 256 x 256 PNG.
    const logo = await page.evaluate(async () => {
      const response = await fetch('/watermark.png');
      const bitmap = await createImageBitmap(await response.blob());
      return { type: response.headers.get('Content-Type'), width: bitmap.width, height: bitmap.height };
    });
    assert.deepEqual(logo, { type: 'image/png', width: 256, height: 256 });

    // Dialogs and questions answer what the test scripted, then cancel.
    await testApi('answers', { open_file: ['/books/a.cbz'], open_folder: ['/books'], ask: [true, true] });
    const alertReturned = await page.evaluate(async () => {
      const shell = await import('/assets/index.js');
      await shell.setTitle('Korvelanth - a.cbz');
      return alert('読み込みに失敗しました') === undefined;
    });
    // The message goes out without an answer awaited, on a connection of its
    // own: the dialogs asked for next could reach the host before it.
    await waitUntil(
      async () => (await testApi('calls')).some((c) => c.facility === 'message'),
      'the message to reach the host',
    );
    const facilities = await page.evaluate(async () => {
      const shell = await import('/assets/index.js');
      const filters = [{ name: 'アーカイブ', extensions: ['zip', 'cbz'] }];
      return {
        version: await shell.getVersion(),
        file: await shell.openFileDialog(filters),
        cancelledFile: await shell.openFileDialog(filters),
        folder: await shell.openFolderDialog(),
        yes: await shell.ask('続けますか？', { title: 'Korvelanth', kind: 'info' }),
        confirmed: await confirm('消しますか？'),
        unanswered: await shell.ask('もう一度？'),
        confirmedNothing: await confirm(),
        // Arguments the desktop program refuses are refused here too.
        badTitle: await shell.setTitle(5).then(() => 'resolved', (message) => message),
      };
    });
    assert.equal(alertReturned, true);
    assert.deepEqual(facilities, {
      version: '1.1.1',
      file: '/books/a.cbz',
      cancelledFile: null,
      folder: '/books',
      yes: true,
      confirmed: true,
      unanswered: false,
      confirmedNothing: false,
      badTitle: 'title: invalid type: integer `5`, expected a string',
    });

    // Links: target "_blank" and Ctrl-clicks of system schemes go to the
    // system; a link the page handles itself, and other schemes, do not.
    await page.evaluate(() => {
      const add = (id, href, target) => {
        const a = document.createElement('a');
        a.id = id;
        a.href = href;
        if (target) a.target = target;
        a.textContent = id;
        document.body.append(a);
        return a;
      };
      add('blank', 'https://example.org/blank', '_blank');
      add('mail', 'mailto:reader@example.org');
      add('own', 'https://example.org/own', '_blank').addEventListener('click', (e) =>
        e.preventDefault(),
      );
      add('other', 'ftp://example.org/', '_blank').addEventListener('click', (e) =>
        e.preventDefault(),
      );
    });
    // The host lists an opening once it has answered it, and in the order
    // the answers went out: the second link waits for the first's answer.
    const openings = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/shell/open_url') openings.push(r.response());
    });
    await page.click('#blank');
    await waitUntil(() => openings.length > 0, 'the first opening');
    await openings[0];
    await page.click('#mail', { modifiers: ['Control'] });
    await page.click('#own');
    await page.click('#other', { force: true });
    await requestsReported(page);
    await Promise.all(openings);

    const calls = await testApi('calls');
    const opened = calls.filter((c) => c.facility === 'open_url').map((c) => c.args.url);
    assert.deepEqual(opened, ['https://example.org/blank', 'mailto:reader@example.org']);
    assert.deepEqual(
      calls.filter((c) => c.facility !== 'open_url').map((c) => [c.facility, c.args]),
      [
        ['set_title', { title: 'Korvelanth - a.cbz' }],
        ['message', { message: '読み込みに失敗しました', title: 'Korvelanth' }],
        ['open_file', { filters: [{ name: 'アーカイブ', extensions: ['zip', 'cbz'] }] }],
        ['open_file', { filters: [{ name: 'アーカイブ', extensions: ['zip', 'cbz'] }] }],
        ['open_folder', {}],
        ['ask', { message: '続けますか？', title: 'Korvelanth', kind: 'info' }],
        ['ask', { message: '消しますか？', title: 'Korvelanth', kind: 'info' }],
        ['ask', { message: 'もう一度？', title: 'Korvelanth', kind: 'info' }],
        ['ask', { message: '', title: 'Korvelanth', kind: 'info' }],
      ],
    );
    assert.equal(new URL(page.url()).pathname, '/');

    // Drag-and-drop events reach the page's listeners in order, also past a
    // listener that throws.
    await page.evaluate(async () => {
      const shell = await import('/assets/index.js');
      window.dragEvents = [];
      shell.onDragDropEvent(() => {
        throw new Error('listener failed');
      });
      shell.onDragDropEvent((event) => window.dragEvents.push(event));
    });
    const paths = ['/books/一.cbz', '/books/two.zip'];
    await testApi('event', { type: 'enter', paths, position: { x: 10, y: 20 } });
    await testApi('event', { type: 'over', position: { x: 11, y: 21 } });
    await testApi('event', { type: 'drop', paths, position: { x: 12, y: 22 } });
    await page.waitForFunction(() => window.dragEvents.some((e) => e.type === 'drop'));
    assert.deepEqual(
      await page.evaluate(() => window.dragEvents),
      [
        { type: 'enter', paths, position: { x: 10, y: 20 } },
        { type: 'over', position: { x: 11, y: 21 } },
        { type: 'drop', paths, position: { x: 12, y: 22 } },
      ],
    );

    // pdf.js loads on demand and its worker starts as a module worker.
    const pdf = await page.evaluate(async (text) => {
      const shell = await import('/assets/index.js');
      const pdfjs = await shell.loadPdfjs();
      const data = new TextEncoder().encode(text);
      const doc = await pdfjs.getDocument({ data }).promise;
      const first = await doc.getPage(1);
      return { version: pdfjs.version, pages: doc.numPages, width: first.view[2] };
    }, minimalPdf());
    assert.deepEqual(pdf, { version: '6.3.289', pages: 1, width: 200 });
    // pdf.js falls back to a worker on the page's own thread, with this
    // warning, when the module worker does not start.
    assert.deepEqual(consoleLines.filter((line) => /fake worker/i.test(line)), []);

    assert.deepEqual(pageErrors, []);
    await checkRecordsPersist(process.argv[2], work);
    console.log('host e2e: all checks passed');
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
