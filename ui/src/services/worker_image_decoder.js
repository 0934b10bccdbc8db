// Gives the PDF worker an ImageDecoder made of createImageBitmap when the
// engine has none (see ui/src/pdf_worker.js).
import { createBitmapImageDecoder } from './bitmap_image_decoder.js';

globalThis.ImageDecoder ??= createBitmapImageDecoder((blob, size) => createImageBitmap(blob, size));
