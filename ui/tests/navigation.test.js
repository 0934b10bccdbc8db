import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../src/bridge/api.js';
import { createNavigation } from '../src/services/navigation.js';
import { createEventBus } from '../src/state/events.js';

vi.mock('../src/bridge/api.js', () => ({
  savePosition: vi.fn(() => Promise.resolve(null)),
  listVolumes: vi.fn(),
}));

function setUp(fields = {}) {
  const state = {
    anchor: '/books/a.cbz',
    pageIndex: 0,
    pageCount: 10,
    pagesShown: 1,
    spreadMode: false,
    bookKind: 'archive',
    endBehavior: 'loop',
    ...fields,
  };
  const bus = createEventBus();
  // The pages each pageChanged told.
  const shown = [];
  bus.on('pageChanged', ({ index }) => shown.push(index));
  const actions = {
    openPath: vi.fn(async (path) => {
      state.anchor = path;
      state.pageIndex = 0;
      state.pageCount = 3;
      return true;
    }),
  };
  const navigation = createNavigation({ state, bus, actions });
  return { state, shown, actions, navigation };
}

const saves = () => api.savePosition.mock.calls;

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
});
afterEach(() => vi.useRealTimers());

describe('schedulePositionSave', () => {
  it('saves a burst of turns once, with the last page, 500 ms after it pauses', () => {
    const { navigation } = setUp({ pageCount: 20 });
    for (let i = 0; i < 10; i += 1) {
      navigation.stepPage(1);
      vi.advanceTimersByTime(40);
    }
    vi.advanceTimersByTime(459);
    expect(saves()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(saves()).toEqual([['/books/a.cbz', 10]]);
  });

  it('keeps the values of the change, whatever is open when it fires', () => {
    const { state, navigation } = setUp();
    navigation.goToPage(4);
    Object.assign(state, { anchor: '/books/b.cbz', pageIndex: 1 });
    vi.advanceTimersByTime(500);
    expect(saves()).toEqual([['/books/a.cbz', 4]]);
  });

  it("sends the previous book's pending save when another book's page changes", () => {
    const { state, navigation } = setUp();
    navigation.goToPage(7);
    Object.assign(state, { anchor: '/books/b.cbz', pageIndex: 0, pageCount: 3 });
    navigation.stepPage(1);
    expect(saves()).toEqual([['/books/a.cbz', 7]]);
    vi.advanceTimersByTime(500);
    expect(saves()).toEqual([['/books/a.cbz', 7], ['/books/b.cbz', 1]]);
  });

  it('saves nothing without a book', () => {
    const { navigation } = setUp({ anchor: null });
    navigation.schedulePositionSave();
    vi.advanceTimersByTime(1000);
    expect(saves()).toEqual([]);
  });
});

describe('goToPage', () => {
  it.each([
    [-3, 0],
    [4, 4],
    [99, 9],
  ])('%i shows page %i', (index, page) => {
    const { state, shown, navigation } = setUp({ pageIndex: 2 });
    navigation.goToPage(index);
    expect(state.pageIndex).toBe(page);
    expect(shown).toEqual([page]);
  });
});

describe('moveVolume', () => {
  const volumes = ['/books/a.cbz', '/books/b.cbz', '/books/c.cbz'];

  it.each([
    ['the next volume', '/books/b.cbz', 1, '/books/c.cbz'],
    ['the previous volume', '/books/b.cbz', -1, '/books/a.cbz'],
    ['no wrap past the last', '/books/c.cbz', 1, null],
    ['no wrap before the first', '/books/a.cbz', -1, null],
    ['an anchor not in the list (a PDF)', '/books/d.pdf', 1, null],
  ])('%s', async (_, anchor, offset, opened) => {
    api.listVolumes.mockResolvedValue(volumes);
    const { actions, navigation } = setUp({ anchor });
    await navigation.moveVolume(offset);
    expect(actions.openPath.mock.calls).toEqual(opened === null ? [] : [[opened]]);
  });

  it('shows the last page of the previous volume when stepping back from page 1', async () => {
    api.listVolumes.mockResolvedValue(volumes);
    const { state, navigation } = setUp({ anchor: '/books/b.cbz' });
    navigation.stepPage(-1);
    await vi.waitFor(() => expect(state.pageIndex).toBe(2));
    expect(state.anchor).toBe('/books/a.cbz');
  });

  it('leaves the page alone after a failed open', async () => {
    api.listVolumes.mockResolvedValue(volumes);
    const { state, actions, shown, navigation } = setUp({ anchor: '/books/b.cbz', pageIndex: 0 });
    actions.openPath.mockResolvedValue(false);
    await navigation.moveVolume(-1, true);
    expect(state.pageIndex).toBe(0);
    expect(shown).toEqual([]);
  });

  it('logs a failed listing and keeps the book', async () => {
    api.listVolumes.mockRejectedValue('親フォルダがありません');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { actions, navigation } = setUp();
    await navigation.moveVolume(1);
    expect(log).toHaveBeenCalledWith('巻移動に失敗:', '親フォルダがありません');
    expect(actions.openPath).not.toHaveBeenCalled();
    log.mockRestore();
  });
});

describe('reachEnd', () => {
  it.each([
    ['loop', 'shows the first page', 0, 0],
    ['next', 'opens the next volume', 9, 1],
    ['', 'treats an unknown behaviour as next', 9, 1],
  ])('%s %s', async (endBehavior, _, page, listings) => {
    api.listVolumes.mockResolvedValue(['/books/a.cbz']);
    const { state, navigation } = setUp({ endBehavior, pageIndex: 9 });
    navigation.stepPage(1);
    await vi.waitFor(() => expect(api.listVolumes).toHaveBeenCalledTimes(listings));
    expect(state.pageIndex).toBe(page);
  });
});

describe('placing a book', () => {
  it('enters a new book without saving or telling', () => {
    const { state, shown, navigation } = setUp();
    navigation.enterBook(12, 5);
    vi.advanceTimersByTime(1000);
    expect([state.pageCount, state.pageIndex]).toEqual([12, 5]);
    expect(shown).toEqual([]);
    expect(saves()).toEqual([]);
  });

  it('resumes at the saved page without saving it again', () => {
    const { state, shown, navigation } = setUp();
    navigation.resumeAt(4);
    vi.advanceTimersByTime(1000);
    expect(state.pageIndex).toBe(4);
    expect(shown).toEqual([4]);
    expect(saves()).toEqual([]);
  });

  it.each([
    [10, 7, 7],
    [5, 7, 4],
    [1, 7, 0],
  ])('a count of %i keeps page %i at %i', (count, page, kept) => {
    const { state, navigation } = setUp({ pageIndex: page });
    navigation.setPageCount(count);
    expect([state.pageCount, state.pageIndex]).toEqual([count, kept]);
  });

  it.each([
    ['a page within the count', 12, 9, 9],
    ['a page beyond the count', 5, 9, 4],
  ])('a new layout moving the place to %s saves the page it shows', (_, count, index, shown) => {
    const { state, shown: told, navigation } = setUp({ pageIndex: 3 });
    navigation.setPageCount(count, index);
    vi.advanceTimersByTime(1000);
    expect([state.pageCount, state.pageIndex]).toEqual([count, shown]);
    expect(saves()).toEqual([['/books/a.cbz', shown]]);
    expect(told).toEqual([]);
  });

  it('a new layout keeping the page saves nothing', () => {
    const { state, navigation } = setUp({ pageIndex: 3 });
    navigation.setPageCount(12, 3);
    vi.advanceTimersByTime(1000);
    expect(state.pageIndex).toBe(3);
    expect(saves()).toEqual([]);
  });
});
