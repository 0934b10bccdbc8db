// PDF pages drawn by pdf.js at twice their size, as JPEG.
import { CoreError } from '../bridge/errors.js';
import { loadPdfjs } from './pdf_loader.js';

const PDF_SCALE = 2;
const JPEG_QUALITY = 0.92;

function requireDocument(pdfDocument) {
  if (!pdfDocument) throw new CoreError('PDFが開かれていません');
}

export async function renderPdfPage(pdfDocument, index) {
  requireDocument(pdfDocument);
  const page = await pdfDocument.getPage(index + 1);
  const viewport = page.getViewport({ scale: PDF_SCALE });
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(viewport.width));
  canvas.height = Math.max(1, Math.round(viewport.height));
  await page.render({ canvas, canvasContext: canvas.getContext('2d'), viewport }).promise;
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
  if (!blob) throw new CoreError('PDFページの画像化に失敗しました');
  return blob;
}

export async function pdfPageDims(pdfDocument, index) {
  requireDocument(pdfDocument);
  const page = await pdfDocument.getPage(index + 1);
  const viewport = page.getViewport({ scale: PDF_SCALE });
  return { w: Math.round(viewport.width), h: Math.round(viewport.height), animated: false };
}

// Loads a document from the file's bytes; resolves to {task, document}.
export async function loadPdfDocument(bytes) {
  const pdfjs = await loadPdfjs();
  const task = pdfjs.getDocument({
    data: new Uint8Array(bytes),
    isEvalSupported: false,
    cMapUrl: '/assets/pdfjs/cmaps/',
    cMapPacked: true,
    standardFontDataUrl: '/assets/pdfjs/standard_fonts/',
    wasmUrl: '/assets/pdfjs/wasm/',
  });
  return { task, document: await task.promise };
}
