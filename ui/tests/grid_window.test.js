import { describe, expect, it } from 'vitest';
import { centredScrollTop, gridRows, gridWindow, nearOrder } from '../src/geometry/grid_window.js';

// 800 cells in 5 columns, rows every 200 px below a 14 px padding, a view
// 800 px tall with 300 px of margin: 160 rows, 32,000 px of them.
const grid = { count: 800, columns: 5, pitch: 200, padding: 14, viewHeight: 800, margin: 300 };

describe('gridWindow', () => {
  it.each([
    ['at the top', 0, { first: 0, end: 30, before: 0, after: 154 * 200 }],
    ['a little down, the top row still within the margin', 250, { first: 0, end: 35, before: 0, after: 153 * 200 }],
    ['the first row beyond the margin', 600, { first: 5, end: 45, before: 200, after: 151 * 200 }],
    ['in the middle', 16000, { first: 390, end: 430, before: 78 * 200, after: 74 * 200 }],
    ['at the bottom', 32028 - 800, { first: 770, end: 800, before: 154 * 200, after: 0 }],
    ['beyond the bottom', 40000, { first: 800, end: 800, before: 160 * 200, after: 0 }],
  ])('%s', (_, scrollTop, expected) => {
    expect(gridWindow({ ...grid, scrollTop })).toEqual(expected);
  });

  it('covers the whole height whatever the position', () => {
    for (let scrollTop = 0; scrollTop <= 32028; scrollTop += 137) {
      const w = gridWindow({ ...grid, scrollTop });
      const createdRows = gridRows(w.end - w.first, grid.columns);
      expect(w.before + createdRows * grid.pitch + w.after).toBe(160 * 200);
      expect(w.first % grid.columns).toBe(0);
      // The cells in view are among those created.
      const firstSeen = Math.floor(Math.max(0, scrollTop - grid.padding) / grid.pitch) * grid.columns;
      if (firstSeen < grid.count) expect(w.first).toBeLessThanOrEqual(firstSeen);
    }
  });

  it.each([
    ['a last row part full', { ...grid, count: 803 }, 0, { first: 0, end: 30, before: 0, after: 155 * 200 }],
    ['fewer cells than fill the view', { ...grid, count: 7 }, 0, { first: 0, end: 7, before: 0, after: 0 }],
    ['one column', { ...grid, columns: 1, count: 10 }, 500, { first: 0, end: 8, before: 0, after: 2 * 200 }],
    ['no cells', { ...grid, count: 0 }, 0, { first: 0, end: 0, before: 0, after: 0 }],
  ])('%s', (_, shape, scrollTop, expected) => {
    expect(gridWindow({ ...shape, scrollTop })).toEqual(expected);
  });
});

describe('centredScrollTop', () => {
  it.each([
    ['a cell far down', 499, 14 + 99 * 200 + 94 - 400],
    ['a cell in the first row stays at the top', 3, 0],
    ['the first cell of a row', 500, 14 + 100 * 200 + 94 - 400],
  ])('%s', (_, index, expected) => {
    expect(centredScrollTop({ ...grid, index, cellHeight: 188 })).toBe(expected);
  });
});

describe('nearOrder', () => {
  const range = (first, end) => Array.from({ length: end - first }, (_, i) => first + i);
  it.each([
    // Rows 79 to 83 in view, 78 and 84, 85 within the margin.
    ['in the middle', grid, 16000, [...range(395, 420), ...range(420, 425), ...range(390, 395), ...range(425, 430)]],
    ['at the top, only rows below', grid, 0, range(0, 30)],
    ['at the bottom, only rows above', grid, 32028 - 800, [...range(780, 800), ...range(775, 780), ...range(770, 775)]],
    ['a last row part full', { ...grid, count: 803 }, 32028 - 800, [...range(780, 803), ...range(775, 780), ...range(770, 775)]],
    ['fewer cells than fill the view', { ...grid, count: 7 }, 0, range(0, 7)],
    ['no cells', { ...grid, count: 0 }, 0, []],
  ])('%s', (_, shape, scrollTop, expected) => {
    expect(nearOrder({ ...shape, scrollTop })).toEqual(expected);
  });

  it('names each cell within the margin once', () => {
    for (let scrollTop = 0; scrollTop <= 32028; scrollTop += 311) {
      const order = nearOrder({ ...grid, scrollTop });
      const near = gridWindow({ ...grid, scrollTop });
      expect([...order].sort((a, b) => a - b)).toEqual(range(near.first, near.end));
    }
  });
});
