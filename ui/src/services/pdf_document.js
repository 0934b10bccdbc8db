// The open PDF book: pdf.js, loaded on first use, and the loaded document,
// whose pages it renders at twice their size and whose thumbnails it renders
// into the same 360 × 360 box as the core's. A document stays loaded while
// books of other kinds are read, until the next PDF replaces it.
import { CoreError } from '../bridge/errors.js';

const PAGE_SCALE = 2;
const PAGE_JPEG_QUALITY = 0.92;
const THUMBNAIL_BOX = 360;
const THUMBNAIL_JPEG_QUALITY = 0.8;

let loading = null;

// Resolves to the pdf.js module with its worker source set. Its main module
// and the path of its worker module arrive as two separate imports.
export function loadPdfjs() {
  if (!loading) {
    loading = Promise.all([import('pdfjs-dist/build/pdf.min.mjs'), import('./pdf_worker_path.js')])
      .then(([pdfjs, worker]) => {
        pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
        return pdfjs;
      })
      .catch((error) => {
        loading = null;
        throw error;
      });
  }
  return loading;
}

// The scale that fits a page of width × height at scale 1 into the box.
const thumbnailScale = (viewport) =>
  Math.min(THUMBNAIL_BOX / viewport.width, THUMBNAIL_BOX / viewport.height);

export function createPdfDocument() {
  let task = null;
  let pdfDocument = null;

  function requireDocument() {
    if (!pdfDocument) throw new CoreError('PDFが開かれていません');
  }

  // Replaces the loaded document with the one in `bytes`; resolves to its
  // page count. A document that fails to load leaves the previous one.
  async function load(bytes) {
    const pdfjs = await loadPdfjs();
    const next = pdfjs.getDocument({
      data: new Uint8Array(bytes),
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

  return {
    load,
    // Page `index` drawn at twice its size, as JPEG.
    pageBlob: (index) => render(index, () => PAGE_SCALE, PAGE_JPEG_QUALITY),
    // Page `index` fitted into the thumbnail box, as JPEG.
    thumbnailBlob: (index) => render(index, thumbnailScale, THUMBNAIL_JPEG_QUALITY),
    // The size of the image pageBlob draws (but for its floor of 1 pixel).
    async pageDims(index) {
      requireDocument();
      const page = await pdfDocument.getPage(index + 1);
      const viewport = page.getViewport({ scale: PAGE_SCALE });
      return { w: Math.round(viewport.width), h: Math.round(viewport.height), animated: false };
    },
  };
}
