import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPdfDocument, WORKER_START_FAILED } from '../src/services/pdf_document.js';

// pdf.js stand-in: the next document loaded has pages of `next.sizes` at
// scale 1 (none: it fails to load); `tasks` lists the loading tasks made,
// each with the worker it was given; `workers` the pdf.js workers made, each
// on the port it was given; `rendered` the numbers of the pages whose
// drawing was asked for, in order.
const tasks = [];
const workers = [];
const rendered = [];
const next = { sizes: null, workerFails: false, workerSilent: false };
vi.mock('pdfjs-dist/build/pdf.min.mjs', () => ({
  GlobalWorkerOptions: {},
  PDFWorker: class {
    constructor({ port }) {
      this.port = port;
      this.destroy = vi.fn();
      workers.push(this);
    }
  },
  getDocument: ({ worker }) => {
    const { sizes } = next;
    const task = {
      promise: sizes === null
        ? Promise.reject(new Error('Invalid PDF structure.'))
        : Promise.resolve({
            numPages: sizes.length,
            getPage: async (number) => ({
              getViewport: ({ scale }) => ({
                width: sizes[number - 1][0] * scale,
                height: sizes[number - 1][1] * scale,
              }),
              render: () => {
                rendered.push(number);
                return { promise: Promise.resolve() };
              },
            }),
          }),
      destroy: vi.fn(() => Promise.resolve()),
      worker,
    };
    tasks.push(task);
    return task;
  },
}));
// The module workers started: each speaks once its module has run, or
// reports an error when `next.workerFails`; one started while
// `next.workerSilent` speaks when its `speak()` is called.
const modules = [];
class ModuleWorker extends EventTarget {
  constructor(url, options) {
    super();
    Object.assign(this, { url, options, terminate: vi.fn() });
    modules.push(this);
    const fails = next.workerFails;
    this.speak = () => this.dispatchEvent(new Event(fails ? 'error' : 'message'));
    if (!next.workerSilent) setTimeout(this.speak);
  }
}

// The canvases drawn, each encoded as {width, height, type, quality}.
beforeEach(() => {
  next.sizes = null;
  next.workerFails = false;
  next.workerSilent = false;
  rendered.length = 0;
  tasks.length = 0;
  workers.length = 0;
  modules.length = 0;
  vi.stubGlobal('Worker', ModuleWorker);
  vi.stubGlobal('document', {
    createElement: () => {
      const canvas = {
        width: 0,
        height: 0,
        getContext: () => ({}),
        toBlob: (done, type, quality) => done({ width: canvas.width, height: canvas.height, type, quality }),
      };
      return canvas;
    },
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('the PDF document', () => {
  it('refuses pages before a document is loaded', async () => {
    const pdf = createPdfDocument();
    for (const read of [pdf.pageBlob, pdf.thumbnailBlob, pdf.pageDims]) {
      await expect(read(0)).rejects.toThrow('PDFが開かれていません');
    }
  });

  it('draws pages at twice their size at quality 0.92, as its dimensions say', async () => {
    const pdf = createPdfDocument();
    next.sizes = [
      [300, 600],
      [120, 240],
    ];
    expect((await pdf.load(() => [1])).pageCount).toBe(2);
    expect(await pdf.pageBlob(1)).toEqual({ width: 240, height: 480, type: 'image/jpeg', quality: 0.92 });
    expect(await pdf.pageDims(1)).toEqual({ w: 240, h: 480, animated: false });
  });

  it.each([
    ['a tall page shrinks to the box height', [600, 1200], [180, 360]],
    ['a wide page to the box width', [1440, 720], [360, 180]],
    ['a small page grows to the box', [90, 180], [180, 360]],
    ['a sliver keeps a row of pixels', [5000, 2], [360, 1]],
  ])('thumbnails fit into 360 × 360 at quality 0.8: %s', async (_, page, size) => {
    const pdf = createPdfDocument();
    next.sizes = [page];
    await pdf.load(() => [1]);
    expect(await pdf.thumbnailBlob(0)).toEqual({
      width: size[0],
      height: size[1],
      type: 'image/jpeg',
      quality: 0.8,
    });
  });

  it('keeps the previous document when another fails to load, and ends it once replaced', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    next.sizes = null;
    await expect(pdf.load(() => [1])).rejects.toThrow('Invalid PDF structure.');
    expect(await pdf.pageDims(0)).toEqual({ w: 600, h: 1200, animated: false });
    expect(tasks[0].destroy).not.toHaveBeenCalled();
    next.sizes = [
      [10, 10],
      [50, 100],
    ];
    await pdf.load(() => [1]);
    expect(tasks[0].destroy).toHaveBeenCalledTimes(1);
    expect(await pdf.pageDims(1)).toEqual({ w: 100, h: 200, animated: false });
  });

  it('gives each document a module worker of its own, ended once another document replaces it', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    expect(modules).toHaveLength(1);
    expect(modules[0].options).toEqual({ type: 'module' });
    expect(workers.map((worker) => worker.port)).toEqual([modules[0]]);
    expect(tasks[0].worker).toBe(workers[0]);

    // A document that fails to load ends its own worker only.
    next.sizes = null;
    await expect(pdf.load(() => [1])).rejects.toThrow('Invalid PDF structure.');
    expect(modules[1].terminate).toHaveBeenCalled();
    expect(workers[1].destroy).toHaveBeenCalled();
    expect(modules[0].terminate).not.toHaveBeenCalled();

    next.sizes = [[10, 10]];
    await pdf.load(() => [1]);
    expect(tasks[2].worker.port).toBe(modules[2]);
    expect(modules[0].terminate).toHaveBeenCalled();
    expect(workers[0].destroy).toHaveBeenCalled();
    expect(modules[2].terminate).not.toHaveBeenCalled();
  });

  // The document goes to the worker once the bytes are read, so a worker
  // that fails to start takes a loading task with it; bytes that cannot be
  // read make none.
  it.each([
    ['a worker that cannot start', () => (next.workerFails = true), () => [1], WORKER_START_FAILED, 1],
    ['bytes that cannot be read', () => {}, () => Promise.reject(new Error('読めません')), '読めません', 0],
  ])('keeps the previous document and ends the new worker: %s', async (_, arrange, readBytes, message, given) => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    arrange();
    await expect(pdf.load(readBytes)).rejects.toThrow(message);
    await vi.waitFor(() => expect(modules[1].terminate).toHaveBeenCalled());
    expect(tasks).toHaveLength(1 + given);
    for (const task of tasks.slice(1)) expect(task.destroy).toHaveBeenCalled();
    expect(tasks[0].destroy).not.toHaveBeenCalled();
    expect(modules[0].terminate).not.toHaveBeenCalled();
    expect(await pdf.pageDims(0)).toEqual({ w: 600, h: 1200, animated: false });

    // The next open starts a fresh worker.
    next.workerFails = false;
    next.sizes = [[10, 10]];
    await pdf.load(() => [1]);
    expect(modules).toHaveLength(3);
    expect(tasks.at(-1).worker.port).toBe(modules[2]);
  });

  it('drops a document that has loaded once its load is given up, and keeps the loaded one', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    const kept = await pdf.load(() => [1]);
    next.sizes = [[10, 10]];
    expect(await pdf.load(() => [1], { givenUp: () => true })).toBe(null);
    expect(tasks[1].destroy).toHaveBeenCalled();
    expect(modules[1].terminate).toHaveBeenCalled();
    expect(tasks[0].destroy).not.toHaveBeenCalled();
    expect(modules[0].terminate).not.toHaveBeenCalled();
    expect(kept.isLoaded()).toBe(true);
    expect(await pdf.pageDims(0)).toEqual({ w: 600, h: 1200, animated: false });
  });

  // Both workers speak in one task, so that the two loads end together.
  it('ends each document that another replaces when two loads end together', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    next.workerSilent = true;
    const both = [pdf.load(() => [1]), pdf.load(() => [1])];
    await vi.waitFor(() => expect(tasks).toHaveLength(3));
    modules[1].speak();
    modules[2].speak();
    const [first, second] = await Promise.all(both);
    expect([first.isLoaded(), second.isLoaded()]).toEqual([false, true]);
    expect(tasks.map((task) => task.destroy.mock.calls.length)).toEqual([1, 1, 0]);
    expect(modules.map((module) => module.terminate.mock.calls.length)).toEqual([1, 1, 0]);
  });

  // The worker's module is on its way before the bytes are asked for.
  it('starts the worker, asks for the bytes, then hands the document to the worker before it has started', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    next.workerSilent = true;
    let loaded = false;
    let workersWhenRead = null;
    const readBytes = () => {
      workersWhenRead = modules.length;
      return [1];
    };
    const loading = pdf.load(readBytes).then(() => (loaded = true));
    await vi.waitFor(() => expect(tasks).toHaveLength(1));
    expect(workersWhenRead).toBe(1);
    expect(tasks[0].worker.port).toBe(modules[0]);
    expect(loaded).toBe(false);
    modules[0].speak();
    await loading;
    expect(await pdf.pageDims(0)).toEqual({ w: 600, h: 1200, animated: false });
  });

  it('asks for the drawing of a page fetched ahead at once, for the loaded document only', async () => {
    const pdf = createPdfDocument();
    next.sizes = [
      [300, 600],
      [300, 600],
    ];
    await pdf.load(() => [1]);
    await pdf.readyPage(1);
    const ahead = pdf.pageBlob(1);
    expect(rendered).toEqual([2]);
    const other = pdf.pageBlob(0);
    expect(rendered).toEqual([2]);
    await Promise.all([ahead, other]);
    expect(rendered).toEqual([2, 1]);

    // The next document's page 2 is fetched anew.
    await pdf.load(() => [1]);
    const anew = pdf.pageBlob(1);
    expect(rendered).toEqual([2, 1]);
    await anew;
    expect(rendered).toEqual([2, 1, 2]);
  });

  it.each([
    ['a quarter of it', 0.25, [150, 300]],
    ['all of it', 1, [600, 1200]],
    ['never more than its dimensions', 3, [600, 1200]],
  ])('draws a page at the part of its dimensions asked for: %s', async (_, fraction, size) => {
    const asked = [];
    const fractionOf = (dims) => {
      asked.push(dims);
      return fraction;
    };
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    expect(await pdf.pageBlob(0, undefined, fractionOf)).toMatchObject({
      width: size[0],
      height: size[1],
      quality: 0.92,
    });
    expect(asked).toEqual([{ w: 600, h: 1200, animated: false }]);
    expect(await pdf.pageDims(0)).toEqual({ w: 600, h: 1200, animated: false });
  });

  it('hands a page over as its canvas once drawn, then as JPEG', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[300, 600]];
    await pdf.load(() => [1]);
    const drawn = [];
    const blob = await pdf.pageBlob(0, (canvas) => drawn.push([canvas.width, canvas.height]));
    expect(drawn).toEqual([[600, 1200]]);
    expect(blob).toMatchObject({ width: 600, height: 1200, type: 'image/jpeg' });
  });

  it('fits a thumbnail into the box it is asked for', async () => {
    const pdf = createPdfDocument();
    next.sizes = [[600, 1200]];
    await pdf.load(() => [1]);
    expect(await pdf.thumbnailBlob(0, { width: 100, height: 100 })).toMatchObject({
      width: 50,
      height: 100,
      quality: 0.8,
    });
  });
});
