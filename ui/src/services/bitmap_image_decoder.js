// The part of WebCodecs' ImageDecoder that pdf.js's worker uses, made of
// createImageBitmap: JPEG only (pdf.js then keeps its own way for every other
// type), one still frame, decoded whole or to the size asked for.
export function createBitmapImageDecoder(createImageBitmap) {
  return class BitmapImageDecoder {
    static isTypeSupported(type) {
      return Promise.resolve(type === 'image/jpeg');
    }

    constructor({ data, type, desiredWidth, desiredHeight }) {
      const size = desiredWidth && desiredHeight
        ? { resizeWidth: desiredWidth, resizeHeight: desiredHeight, resizeQuality: 'high' }
        : undefined;
      this.bitmap = createImageBitmap(new Blob([data], { type }), size);
      // A failure is the decode's to report.
      this.bitmap.catch(() => {});
    }

    async decode() {
      return { image: await this.bitmap };
    }

    close() {}
  };
}
