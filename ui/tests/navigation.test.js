import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../src/bridge/api.js';
import { createNavigation } from '../src/components/navigation.js';

vi.mock('../src/bridge/api.js', () => ({
  savePosition: vi.fn(() => Promise.resolve(null)),
  listVolumes: vi.fn(),
}));

function element() {
  const listeners = {};
  return {
    value: '0',
    addEventListener: (type, listener) => {
      listeners[type] = listener;
    },
    fire: (type) => listeners[type](),
  };
}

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
  const elements = { prev: element(), next: element(), prevVol: element(), nextVol: element(), seek: element() };
  const view = { showCurrentView: vi.fn() };
  const opener = {
    openPath: vi.fn(async (path) => {
      state.anchor = path;
      state.pageIndex = 0;
      state.pageCount = 3;
      return true;
    }),
  };
  const navigation = createNavigation({ state, elements, view, opener });
  return { state, elements, view, opener, navigation };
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
  ])('%i shows page %i', (index, shown) => {
    const { state, view, navigation } = setUp({ pageIndex: 2 });
    navigation.goToPage(index);
    expect(state.pageIndex).toBe(shown);
    expect(view.showCurrentView).toHaveBeenCalledTimes(1);
  });

  it('follows the seek bar', () => {
    const { state, elements } = setUp();
    elements.seek.value = '6';
    elements.seek.fire('input');
    expect(state.pageIndex).toBe(6);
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
    const { opener, navigation } = setUp({ anchor });
    await navigation.moveVolume(offset);
    expect(opener.openPath.mock.calls).toEqual(opened === null ? [] : [[opened]]);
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
    const { state, opener, view, navigation } = setUp({ anchor: '/books/b.cbz', pageIndex: 0 });
    opener.openPath.mockResolvedValue(false);
    await navigation.moveVolume(-1, true);
    expect(state.pageIndex).toBe(0);
    expect(view.showCurrentView).not.toHaveBeenCalled();
  });

  it('logs a failed listing and keeps the book', async () => {
    api.listVolumes.mockRejectedValue('親フォルダがありません');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { opener, navigation } = setUp();
    await navigation.moveVolume(1);
    expect(log).toHaveBeenCalledWith('巻移動に失敗:', '親フォルダがありません');
    expect(opener.openPath).not.toHaveBeenCalled();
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
