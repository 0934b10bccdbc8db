// The open PDF book: pdf.js with its one worker, both loaded on first use and
// kept for the rest of the run, and the loaded document. Pages are drawn at
// the size they are shown on screen (never above twice their size), page
// dimensions stay those of twice their size, and thumbnails fit the box the
// caller names, by default the same 360 × 360 box as the core's. A document
// stays loaded while books of other kinds are read, until the next PDF
// replaces it.
import { CoreError } from '../bridge/errors.js';

const PAGE_SCALE = 2;
const PAGE_JPEG_QUALITY = 0.92;
const THUMBNAIL_BOX = { width: 360, height: 360 };
const THUMBNAIL_JPEG_QUALITY = 0.8;

let loading = null;
let sharedWorker = null;

// Resolves to the pdf.js module with its worker source set. Its main module
// and the path of its worker module arrive as two separate imports.
export function loadPdfjs() {
  if (!loading) {
    loading = Promise.all([import('pdfjs-dist/build/pdf.min.mjs'), import('./pdf_worker_path.js')])
      .then(([pdfjs, workerPath]) => {
        pdfjs.GlobalWorkerOptions.workerSrc = workerPath.default;
        return pdfjs;
      })
      .catch((error) => {
        loading = null;
        throw error;
      });
  }
  return loading;
}

// pdf.js and the one worker every document of the run shares, started on
// first use.
async function pdfjsWithWorker() {
  const pdfjs = await loadPdfjs();
  sharedWorker ??= new pdfjs.PDFWorker();
  return { pdfjs, worker: sharedWorker };
}

// The scale that fits a page of width × height at scale 1 into the box.
const scaleIntoBox = (box) => (viewport) =>
  Math.min(box.width / viewport.width, box.height / viewport.height);

// `shownFraction(dims)` gives the part of a page's dimensions {w, h} (those
// pageDims reports) that it takes on screen, in device pixels; absent, pages
// are drawn at those dimensions.
export function createPdfDocument({ shownFraction = () => 1 } = {}) {
  let task = null;
  let pdfDocument = null;

  function requireDocument() {
    if (!pdfDocument) throw new CoreError('PDFが開かれていません');
  }

  // Replaces the loaded document with the one in `bytes`; resolves to its
  // page count. A document that fails to load leaves the previous one.
  async function load(bytes) {
    const { pdfjs, worker } = await pdfjsWithWorker();
    const next = pdfjs.getDocument({
      data: new Uint8Array(bytes),
      worker,
      isEvalSupported: false,
      cMapUrl: '/assets/pdfjs/cmaps/',
      cMapPacked: true,
      standardFontDataUrl: '/assets/pdfjs/standard_fonts/',
      wasmUrl: '/assets/pdfjs/wasm/',
    });
    const loaded = await next.promise;
    if (task) await task.destroy().catch(() => {});
    task = next;
    pdfDocument = loaded;
    return loaded.numPages;
  }

  async function render(index, scaleOf, quality) {
    requireDocument();
    const page = await pdfDocument.getPage(index + 1);
    const viewport = page.getViewport({ scale: scaleOf(page.getViewport({ scale: 1 })) });
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(viewport.width));
    canvas.height = Math.max(1, Math.round(viewport.height));
    await page.render({ canvas, canvasContext: canvas.getContext('2d'), viewport }).promise;
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
    if (!blob) throw new CoreError('PDFページの画像化に失敗しました');
    return blob;
  }

  const pageScale = (viewport) =>
    PAGE_SCALE *
    Math.min(1, shownFraction({ w: viewport.width * PAGE_SCALE, h: viewport.height * PAGE_SCALE }));

  return {
    // Resolves once pdf.js is loaded and its worker started.
    prepare: () => pdfjsWithWorker().then(() => undefined),
    load,
    // Page `index` drawn at the size it is shown, as JPEG.
    pageBlob: (index) => render(index, pageScale, PAGE_JPEG_QUALITY),
    // Page `index` fitted into `box` {width, height}, as JPEG.
    thumbnailBlob: (index, box = THUMBNAIL_BOX) =>
      render(index, scaleIntoBox(box), THUMBNAIL_JPEG_QUALITY),
    // The page's size at twice its size at scale 1 (but for a floor of 1 pixel).
    async pageDims(index) {
      requireDocument();
      const page = await pdfDocument.getPage(index + 1);
      const viewport = page.getViewport({ scale: PAGE_SCALE });
      return { w: Math.round(viewport.width), h: Math.round(viewport.height), animated: false };
    },
  };
}
