// The open PDF book: pdf.js, loaded on first use and kept for the rest of the
// run, and the loaded document with its worker. Each document has a module
// worker of its own, started before pdf.js's main module; the next PDF's
// document and worker replace both, and a document stays loaded while books
// of other kinds are read. A page's dimensions are those of twice its size
// in points; it is drawn at the part of them its caller asks for (never
// above all of them), and thumbnails fit the box the caller names, by
// default the same 360 × 360 box as the core's.
import { CoreError } from '../bridge/errors.js';
import { markStep } from './page_timing.js';

const PAGE_SCALE = 2;
const PAGE_JPEG_QUALITY = 0.92;
const THUMBNAIL_BOX = { width: 360, height: 360 };
const THUMBNAIL_JPEG_QUALITY = 0.8;

// The PDF worker's module, bundled on its own (ui/src/pdf_worker.js).
const WORKER_MODULE = '/assets/pdf_worker.mjs';

let loading = null;

// Resolves to the pdf.js module, its worker source set.
export function loadPdfjs() {
  if (!loading) {
    loading = import('pdfjs-dist/build/pdf.min.mjs')
      .then((pdfjs) => {
        markStep('pdf-module');
        pdfjs.GlobalWorkerOptions.workerSrc = WORKER_MODULE;
        return pdfjs;
      })
      .catch((error) => {
        loading = null;
        throw error;
      });
  }
  return loading;
}

export const WORKER_START_FAILED = 'PDFの処理を始められませんでした';

// A module worker running pdf.js's worker module, {port, spoke}: `spoke`
// resolves once it has spoken (pdf.js's worker says "ready" as soon as its
// module has run) and rejects if it cannot start. What is posted to it
// meanwhile waits for it.
function startWorker() {
  const port = new Worker(WORKER_MODULE, { type: 'module' });
  const spoke = new Promise((resolve, reject) => {
    const heard = new AbortController();
    const listen = (type, settle) =>
      port.addEventListener(
        type,
        () => {
          heard.abort();
          settle();
        },
        { signal: heard.signal },
      );
    listen('message', () => {
      markStep('pdf-worker-ready');
      resolve();
    });
    listen('error', () => {
      port.terminate();
      reject(new CoreError(WORKER_START_FAILED));
    });
  });
  spoke.catch(() => {});
  return { port, spoke };
}

// The scale that fits a page of width × height at scale 1 into the box.
const scaleIntoBox = (box) => (viewport) =>
  Math.min(box.width / viewport.width, box.height / viewport.height);

// A page's dimensions, from its viewport at scale 1.
const dimsAt = (viewport) => ({
  w: Math.max(1, Math.round(viewport.width * PAGE_SCALE)),
  h: Math.max(1, Math.round(viewport.height * PAGE_SCALE)),
  animated: false,
});

// The scale that draws a page at the part of its dimensions that
// `fractionOf(dims)` gives.
const partOfDims = (fractionOf) => (viewport) =>
  PAGE_SCALE * Math.min(1, fractionOf(dimsAt(viewport)));

export function createPdfDocument() {
  let task = null;
  let pdfDocument = null;
  // The worker of the loaded document, {pdfWorker, port}.
  let worker = null;
  // Pages of the loaded document fetched by readyPage, by index: a drawing
  // of one of them asks the worker for its contents at once.
  let readyPages = new Map();

  function requireDocument() {
    if (!pdfDocument) throw new CoreError('PDFが開かれていません');
  }

  function endWorker(ending) {
    ending.pdfWorker.destroy();
    ending.port.terminate();
  }

  // Replaces the loaded document with the one whose bytes `readBytes()`
  // gives (or resolves to) on a worker of its own, which replaces the
  // previous document's; resolves to its page count. The worker is started
  // before the bytes are asked for: in WebKitGTK its module reaches it
  // through the page's thread, which compiling pdf.js's main module holds for
  // tens of milliseconds, so that module is imported only once the bytes are
  // here or the worker has spoken, by when the worker has its own. The
  // document is handed to the worker as soon as pdf.js and the bytes are
  // there, before the worker has started. A document that fails to load
  // leaves the previous one and its worker, and so does one that has loaded
  // once `givenUp()` holds: load then resolves to null. Otherwise it resolves
  // to {pageCount, isLoaded()}, the latter true while that document is still
  // the loaded one.
  async function load(readBytes, { givenUp = () => false } = {}) {
    const { port, spoke } = startWorker();
    const bytes = Promise.resolve().then(readBytes);
    const workerHasModule = Promise.race([bytes, spoke]).catch(() => {});
    const [pdfjs, data] = await Promise.all([workerHasModule.then(loadPdfjs), bytes]).catch((error) => {
      port.terminate();
      throw error;
    });
    const next = { pdfWorker: new pdfjs.PDFWorker({ port }), port };
    const nextTask = pdfjs.getDocument({
      data: new Uint8Array(data),
      worker: next.pdfWorker,
      isEvalSupported: false,
      cMapUrl: '/assets/pdfjs/cmaps/',
      cMapPacked: true,
      standardFontDataUrl: '/assets/pdfjs/standard_fonts/',
      wasmUrl: '/assets/pdfjs/wasm/',
    });
    let loaded;
    try {
      [loaded] = await Promise.all([nextTask.promise, spoke]);
    } catch (error) {
      await nextTask.destroy().catch(() => {});
      endWorker(next);
      throw error;
    }
    if (givenUp()) {
      await nextTask.destroy().catch(() => {});
      endWorker(next);
      return null;
    }
    // Replaced before anything is awaited, so that a load finishing meanwhile
    // replaces this one rather than the same previous document.
    const previous = { task, worker };
    task = nextTask;
    worker = next;
    pdfDocument = loaded;
    readyPages = new Map();
    if (previous.task) await previous.task.destroy().catch(() => {});
    if (previous.worker) endWorker(previous.worker);
    return { pageCount: loaded.numPages, isLoaded: () => pdfDocument === loaded };
  }

  async function readyPage(index) {
    requireDocument();
    const loading = pdfDocument;
    const page = await loading.getPage(index + 1);
    if (pdfDocument === loading) readyPages.set(index, page);
  }

  // Runs up to the page's render call without waiting when readyPage has
  // fetched the page, so the worker starts on it before the caller goes on.
  async function render(index, scaleOf, quality, drawn = () => {}) {
    requireDocument();
    const page = readyPages.get(index) ?? (await pdfDocument.getPage(index + 1));
    const viewport = page.getViewport({ scale: scaleOf(page.getViewport({ scale: 1 })) });
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(viewport.width));
    canvas.height = Math.max(1, Math.round(viewport.height));
    await page.render({ canvas, canvasContext: canvas.getContext('2d'), viewport }).promise;
    markStep('pdf-page-drawn');
    drawn(canvas);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
    if (!blob) throw new CoreError('PDFページの画像化に失敗しました');
    return blob;
  }

  return {
    load,
    // Fetches page `index` of the loaded document ahead of its drawing.
    readyPage,
    // Page `index` drawn at the part of its dimensions that
    // `fractionOf(dims)` gives (by default all of them), as JPEG; `drawn`
    // gets the canvas as soon as the page is drawn on it.
    pageBlob: (index, drawn = undefined, fractionOf = () => 1) =>
      render(index, partOfDims(fractionOf), PAGE_JPEG_QUALITY, drawn),
    // Page `index` fitted into `box` {width, height}, as JPEG.
    thumbnailBlob: (index, box = THUMBNAIL_BOX) =>
      render(index, scaleIntoBox(box), THUMBNAIL_JPEG_QUALITY),
    // The page's size at twice its size at scale 1 (but for a floor of 1 pixel).
    async pageDims(index) {
      requireDocument();
      const page = readyPages.get(index) ?? (await pdfDocument.getPage(index + 1));
      return dimsAt(page.getViewport({ scale: 1 }));
    },
  };
}
