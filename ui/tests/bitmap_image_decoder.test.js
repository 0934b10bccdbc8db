import { describe, expect, it, vi } from 'vitest';
import { createBitmapImageDecoder } from '../src/services/bitmap_image_decoder.js';

// createImageBitmap stand-in: the bitmap names the blob and the options it
// was made from; a blob of type "image/broken" fails to decode.
const fakeBitmaps = () =>
  vi.fn(async (blob, options) => {
    if (blob.type === 'image/broken') throw new Error('The source image could not be decoded.');
    return { type: blob.type, size: blob.size, options };
  });

describe('the image decoder the PDF worker gets where the engine has none', () => {
  it.each([
    ['image/jpeg', true],
    ['image/bmp', false],
    ['image/png', false],
  ])('takes %s: %s', async (type, taken) => {
    const Decoder = createBitmapImageDecoder(fakeBitmaps());
    expect(await Decoder.isTypeSupported(type)).toBe(taken);
  });

  it.each([
    ['whole', {}, undefined],
    [
      'to the size asked for',
      { desiredWidth: 310, desiredHeight: 439 },
      { resizeWidth: 310, resizeHeight: 439, resizeQuality: 'high' },
    ],
  ])('decodes the bytes %s', async (_, size, options) => {
    const bitmaps = fakeBitmaps();
    const Decoder = createBitmapImageDecoder(bitmaps);
    const decoder = new Decoder({ data: new Uint8Array(7), type: 'image/jpeg', preferAnimation: false, ...size });
    expect(await decoder.decode()).toEqual({ image: { type: 'image/jpeg', size: 7, options } });
    decoder.close();
  });

  // Vitest fails the run on a rejection that nobody heard before the decode.
  it('reports a failed decode when asked for the image, never before', async () => {
    const Decoder = createBitmapImageDecoder(fakeBitmaps());
    const decoder = new Decoder({ data: new Uint8Array(3), type: 'image/broken' });
    await Promise.resolve();
    await expect(decoder.decode()).rejects.toThrow('could not be decoded');
  });
});
