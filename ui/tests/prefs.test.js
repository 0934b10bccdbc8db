import { describe, expect, it } from 'vitest';
import { customBudgetMb, scaledFontRem } from '../src/state/prefs.js';

describe('customBudgetMb', () => {
  it.each([
    ['10', 64],
    ['', 512],
    ['  ', 512],
    ['0', 512],
    ['abc', 512],
    ['-5', 64],
    ['64', 64],
    ['300', 300],
    ['100', 100],
    ['20000', 20000],
  ])('%j → %d', (field, mb) => {
    expect(customBudgetMb(field)).toBe(mb);
  });
});

describe('scaledFontRem', () => {
  it('steps up from 1 rem to the limit and stays there', () => {
    const steps = [];
    let rem = 1;
    for (let i = 0; i < 5; i += 1) {
      rem = scaledFontRem(rem, 1.25);
      steps.push(rem);
    }
    expect(steps).toEqual([1.25, 1.5625, 1.953125, 2.4, 2.4]);
  });

  it.each([
    [0.8, 1 / 1.25, 0.7],
    [0.7, 1 / 1.15, 0.7],
    [3, 1.15, 2.4],
    [0.5, 1.15, 0.7],
  ])('%d × %d → %d', (rem, factor, expected) => {
    expect(scaledFontRem(rem, factor)).toBe(expected);
  });
});
