// The PDF worker's module (built to /assets/pdf_worker.mjs): pdf.js's worker
// module, bundled into one file behind an image decoder for it where the
// engine has none, so that the worker fetches one file before it can start.
//
// pdf.js hands a page's JPEG images to the engine's decoder (WebCodecs'
// ImageDecoder) when there is one and decodes them in script otherwise.
// WebKitGTK has no ImageDecoder, and there the script decoder takes most of
// the time a scanned page needs; createImageBitmap decodes the same bytes
// natively. pdf.js only asks the decoder for JPEG images it has checked the
// engine can show as they are (no CMYK, no EXIF turn) and draws whatever
// bitmap it gets back. Modules run in import order: the decoder is in place
// before pdf.js's worker looks for one.
import './services/worker_image_decoder.js';
import 'pdfjs-dist/build/pdf.worker.min.mjs';
