import { describe, expect, it } from 'vitest';
import { pageStep, viewStep } from '../src/state/page_steps.js';

const book = (fields) => ({
  pageIndex: 0,
  pageCount: 10,
  pagesShown: 1,
  spreadMode: false,
  bookKind: 'archive',
  ...fields,
});

describe('pageStep', () => {
  it.each([
    ['no book', { pageCount: 0 }, 1, null],
    ['forward', { pageIndex: 3 }, 1, { page: 4 }],
    ['back', { pageIndex: 3 }, -1, { page: 2 }],
    ['back from the first page', { pageIndex: 0 }, -1, { previousVolume: true }],
    ['forward from the last page', { pageIndex: 9 }, 1, { end: 1 }],
    ['one page even while a spread is shown', { pageIndex: 3, spreadMode: true, pagesShown: 2 }, 1, { page: 4 }],
  ])('%s', (_, fields, direction, expected) => {
    expect(pageStep(book(fields), direction)).toEqual(expected);
  });
});

describe('viewStep', () => {
  const spread = (pageIndex, pagesShown, fields = {}) =>
    book({ spreadMode: true, pageIndex, pagesShown, ...fields });
  it.each([
    ['no book', spread(0, 1, { pageCount: 0 }), 1, null],
    ['single mode steps one page', book({ pageIndex: 4, pagesShown: 2 }), 1, { page: 5 }],
    ['a text book steps one page', spread(4, 2, { bookKind: 'text' }), 1, { page: 5 }],
    ['page 1 shown alone goes to 2', spread(0, 1), 1, { page: 1 }],
    ['from the spread 2-3 back to page 1', spread(1, 2), -1, { page: 0 }],
    ['a spread steps by two, keeping odd pairs', spread(3, 2), 1, { page: 5 }],
    ['back by two', spread(5, 2), -1, { page: 3 }],
    ['a single page inside spread mode steps by one', spread(5, 1), 1, { page: 6 }],
    ['past the end', spread(8, 2), 1, { end: 1 }],
    ['the last page alone', spread(9, 1), 1, { end: 1 }],
    ['back from the first page', spread(0, 1), -1, { previousVolume: true }],
    ['back from page 1 of a spread', spread(0, 2), -1, { previousVolume: true }],
  ])('%s', (_, state, direction, expected) => {
    expect(viewStep(state, direction)).toEqual(expected);
  });
});
