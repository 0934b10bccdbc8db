// The PDF worker's own module (built to /assets/pdf_worker.js): it gives
// pdf.js's worker an image decoder where the engine has none, then runs
// pdf.js's worker module in this worker.
//
// pdf.js hands a page's JPEG images to the engine's decoder (WebCodecs'
// ImageDecoder) when there is one and decodes them in script otherwise.
// WebKitGTK has no ImageDecoder, and there the script decoder takes most of
// the time a scanned page needs; createImageBitmap decodes the same bytes
// natively. pdf.js only asks the decoder for JPEG images it has checked the
// engine can show as they are (no CMYK, no EXIF turn) and draws whatever
// bitmap it gets back.
import pdfjsWorker from 'pdfjs-dist/build/pdf.worker.min.mjs';
import { createBitmapImageDecoder } from './services/bitmap_image_decoder.js';

globalThis.ImageDecoder ??= createBitmapImageDecoder((blob, size) => createImageBitmap(blob, size));
await import(pdfjsWorker);
