import { describe, expect, it } from 'vitest';
import {
  canPan,
  clampPan,
  clampZoom,
  dragMovedBeyondSlop,
  fitSingle,
  fitSpread,
  panAfterZoom,
  panLimits,
  drawingServes,
  shownFraction,
} from '../src/geometry/fit.js';

const viewer = { width: 1000, height: 800 };
const plain = { rotation: 0, fitMode: 'contain', zoom: 1 };

describe('fitSingle', () => {
  it.each([
    ['contain enlarges a small page', plain, [533, 800, 533, 800]],
    ['rotation swaps element and extents', { ...plain, rotation: 90 }, [667, 1000, 1000, 667]],
    ['rotation 180 keeps the orientation', { ...plain, rotation: 180 }, [533, 800, 533, 800]],
    ['width fills the width', { ...plain, fitMode: 'width' }, [1000, 1500, 1000, 1500]],
    ['height fills the height', { ...plain, fitMode: 'height' }, [533, 800, 533, 800]],
    ['original keeps the natural size', { ...plain, fitMode: 'original' }, [400, 600, 400, 600]],
    ['an unknown mode acts as contain', { ...plain, fitMode: 'zoomy' }, [533, 800, 533, 800]],
    ['zoom scales the fitted size', { ...plain, zoom: 2 }, [1067, 1600, 1067, 1600]],
  ])('%s', (_, settings, [width, height, displayWidth, displayHeight]) => {
    expect(fitSingle(400, 600, viewer, settings)).toEqual({
      width,
      height,
      displayWidth,
      displayHeight,
    });
  });

  it('takes an empty viewer as 1 × 1 and never sizes below 1 px', () => {
    expect(fitSingle(400, 600, { width: 0, height: 0 }, { ...plain, zoom: 0.25 })).toEqual({
      width: 1,
      height: 1,
      displayWidth: 1,
      displayHeight: 1,
    });
  });
});

describe('fitSpread', () => {
  const page = { w: 400, h: 600 };

  it('fits a pair into the viewer with one common height', () => {
    const fit = fitSpread(page, page, viewer, plain);
    expect(fit.left).toEqual({ boxWidth: 500, boxHeight: 750, width: 500, height: 750 });
    expect(fit.right).toEqual(fit.left);
    expect([fit.displayWidth, fit.displayHeight]).toEqual([1000, 750]);
    const narrow = fitSpread({ w: 300, h: 600 }, { w: 300, h: 600 }, viewer, plain);
    expect([narrow.left.boxWidth, narrow.right.boxWidth, narrow.displayHeight]).toEqual([
      400, 400, 800,
    ]);
  });

  it('rounds the widths as a pair so no seam opens', () => {
    for (const zoom of [0.37, 0.5, 1, 1.25, 1.5625, 3.3]) {
      const fit = fitSpread({ w: 333, h: 517 }, { w: 401, h: 599 }, viewer, { ...plain, zoom });
      const aL = 333 / 517;
      const aR = 401 / 599;
      const common = Math.min(800, 1000 / (aL + aR));
      const total = Math.round(common * aL * zoom + common * aR * zoom);
      expect(fit.left.boxWidth + fit.right.boxWidth).toBe(total);
    }
  });

  it('limits a wide pair by the width', () => {
    const wide = { w: 600, h: 600 };
    const fit = fitSpread(wide, wide, viewer, plain);
    expect([fit.left.boxWidth, fit.right.boxWidth, fit.left.boxHeight]).toEqual([500, 500, 500]);
  });

  it('keeps each natural height with "original"', () => {
    const fit = fitSpread({ w: 400, h: 600 }, { w: 300, h: 500 }, viewer, {
      ...plain,
      fitMode: 'original',
    });
    expect([fit.left.boxWidth, fit.right.boxWidth]).toEqual([400, 300]);
    expect([fit.displayWidth, fit.displayHeight]).toEqual([700, 600]);
  });

  it('turns each page inside its own box when rotated', () => {
    const fit = fitSpread(page, page, viewer, { ...plain, rotation: 90 });
    // On screen each page is 600 wide and 400 high: two of them fill 1000 px.
    expect(fit.left).toEqual({ boxWidth: 500, boxHeight: 333, width: 333, height: 500 });
    expect(fit.displayWidth).toBe(1000);
  });
});

describe('zoom and pan', () => {
  it.each([
    [8 * 1.25, 8],
    [7 * 1.25, 8],
    [0.25 / 1.25, 0.25],
    [1.25, 1.25],
  ])('clampZoom(%f) = %f', (value, clamped) => {
    expect(clampZoom(value)).toBe(clamped);
  });

  it('keeps the point under the pointer in place', () => {
    const before = { panX: 30, panY: -20 };
    const point = { px: 800, py: 100, cx: 500, cy: 400 };
    const after = panAfterZoom({ ...point, ...before, oldZoom: 1, newZoom: 2 });
    // The image point under the pointer, in image units at zoom 1.
    const imageX = (point.px - point.cx - before.panX) / 1;
    const imageY = (point.py - point.cy - before.panY) / 1;
    expect(point.cx + after.panX + imageX * 2).toBeCloseTo(point.px);
    expect(point.cy + after.panY + imageY * 2).toBeCloseTo(point.py);
  });

  it('only scales the pan about the centre', () => {
    expect(
      panAfterZoom({ px: 500, py: 400, cx: 500, cy: 400, panX: 10, panY: 4, oldZoom: 2, newZoom: 3 }),
    ).toEqual({ panX: 15, panY: 6 });
  });

  it('allows no pan for a page that fits, within half a pixel', () => {
    const fits = { width: 1000.4, height: 800 };
    expect(canPan(fits, viewer)).toBe(false);
    expect(canPan({ width: 1001, height: 800 }, viewer)).toBe(true);
    expect(clampPan({ panX: 40, panY: -9 }, panLimits({ width: 500, height: 700 }, viewer))).toEqual({
      panX: 0,
      panY: 0,
    });
  });

  it('clamps the pan to half the excess each way', () => {
    const limits = panLimits({ width: 1600, height: 1000 }, viewer);
    expect(limits).toEqual({ maxX: 300, maxY: 100 });
    expect(clampPan({ panX: -500, panY: 50 }, limits)).toEqual({ panX: -300, panY: 50 });
  });

  it.each([
    [{ x: 2, y: -2 }, false],
    [{ x: 3, y: 0 }, true],
    [{ x: 0, y: -3 }, true],
  ])('a drag to %o swallows the click: %s', (end, swallows) => {
    expect(dragMovedBeyondSlop({ x: 0, y: 0 }, end)).toBe(swallows);
  });
});

describe('shownFraction', () => {
  // A 1200 × 1600 page in the 1000 × 800 viewer, alone or beside a page of
  // its own shape or a narrower one.
  const page = { w: 1200, h: 1600 };
  const narrow = { w: 600, h: 1600 };
  it.each([
    ['contain shows half of it', plain, null, 1, 0.5],
    ['a higher pixel ratio asks for more', plain, null, 1.5, 0.75],
    ['never more than all of it', { ...plain, fitMode: 'width' }, null, 2, 1],
    ['a pixel ratio below 1 asks for no less', plain, null, 0.5, 0.5],
    ['rotated, contain fits its height to the width', { ...plain, rotation: 90 }, null, 1, 0.625],
    ['original needs all of it', { ...plain, fitMode: 'original' }, null, 1, 1],
    ['zoom counts', { ...plain, zoom: 1.5 }, null, 1, 0.75],
    ['beside a page of its shape, half the width each', plain, page, 1, 500 / 1200],
    ['beside a narrower page, the width fit gives it the larger share', { ...plain, fitMode: 'width' }, narrow, 1, 666.7 / 1200],
    ['in a spread, the width fit shares the width', { ...plain, fitMode: 'width' }, page, 1, 500 / 1200],
    ['in a spread, original keeps its own size', { ...plain, fitMode: 'original' }, narrow, 1, 1],
  ])('%s', (_, settings, partner, ratio, fraction) => {
    expect(shownFraction(page, partner, viewer, settings, ratio)).toBeCloseTo(fraction, 2);
  });

  it('asks for all of it while the viewer has no size', () => {
    expect(shownFraction(page, null, { width: 0, height: 0 }, plain, 1)).toBe(1);
  });
});

describe('drawingServes', () => {
  it.each([
    [0.5, 0.5, true],
    [0.48, 0.5, true],
    [0.47, 0.5, false],
    [0.55, 0.5, true],
    [0.56, 0.5, false],
    [1, 1, true],
  ])('a drawing at %f for a view that needs %f: %s', (drawn, needed, serves) => {
    expect(drawingServes(drawn, needed)).toBe(serves);
  });
});
