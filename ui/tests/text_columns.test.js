import { describe, expect, it } from 'vitest';
import { columnAt, firstHolding } from '../src/geometry/text_columns.js';

describe('columnAt', () => {
  // Columns 600 px wide, 48 px apart: column 1 spans 648 … 1248.
  it.each([
    ['the first column’s left edge', 0, 0],
    ['just left of the body (rounding)', -3, 0],
    ['the first half of the gap', 623, 0],
    ['the second half of the gap', 624, 1],
    ['the second column’s left edge', 648, 1],
    ['the second column’s right edge', 1247, 1],
    ['the tenth column', 9 * 648 + 10, 9],
  ])('%s', (_, x, column) => {
    expect(columnAt(x, 600, 48)).toBe(column);
  });
});

describe('firstHolding', () => {
  it.each([
    ['holding from the middle', 10, (i) => i >= 4, 4],
    ['holding everywhere', 10, () => true, 0],
    ['holding nowhere', 10, () => false, 10],
    ['nothing to search', 0, () => true, 0],
    ['holding at the last item only', 7, (i) => i === 6, 6],
  ])('%s', (_, count, holds, expected) => {
    expect(firstHolding(count, holds)).toBe(expected);
  });

  it('asks about few items of a long run', () => {
    const asked = [];
    firstHolding(1_000_000, (i) => {
      asked.push(i);
      return i >= 123_456;
    });
    expect(asked.length).toBeLessThanOrEqual(21);
  });
});
