import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBottomBar } from '../src/components/bottom_bar.js';
import { createEventBus } from '../src/state/events.js';

function element() {
  const listeners = {};
  const classes = new Set();
  return {
    value: '0',
    max: '0',
    disabled: true,
    textContent: '',
    classList: {
      add: (name) => classes.add(name),
      remove: (name) => classes.delete(name),
      contains: (name) => classes.has(name),
    },
    addEventListener: (type, listener) => {
      listeners[type] = listener;
    },
    fire: (type, event) => listeners[type](event),
  };
}

function setUp() {
  const state = { gridOpen: false, shelfOpen: false };
  const names = ['bar', 'counter', 'seek', 'prev', 'next', 'prevVol', 'nextVol'];
  const elements = Object.fromEntries(names.map((name) => [name, element()]));
  const bus = createEventBus();
  const actions = { stepPage: vi.fn(), moveVolume: vi.fn(), goToPage: vi.fn() };
  const win = element();
  win.innerHeight = 800;
  vi.stubGlobal('window', win);
  createBottomBar({ state, elements, bus, actions });
  const shown = () => elements.bar.classList.contains('show');
  return { state, elements, bus, actions, win, shown };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the controls', () => {
  it.each([
    ['prev', 'click', 'stepPage', [-1]],
    ['next', 'click', 'stepPage', [1]],
    ['prevVol', 'click', 'moveVolume', [-1]],
    ['nextVol', 'click', 'moveVolume', [1]],
    ['seek', 'input', 'goToPage', [6]],
  ])('%s (%s) asks for %s %o', (name, type, action, args) => {
    const { elements, actions } = setUp();
    elements.seek.value = '6';
    elements[name].fire(type);
    expect(actions[action].mock.calls).toEqual([args]);
  });
});

describe('a shown page', () => {
  it.each([
    ['a single page', { kind: 'archive', index: 2, count: 10, pagesShown: 1 }, '3 / 10', true],
    ['a spread', { kind: 'pdf', index: 2, count: 10, pagesShown: 2 }, '3-4 / 10', true],
    ['a text page', { kind: 'text', index: 0, count: 4, pagesShown: 1 }, '1 / 4', false],
  ])('%s: counter, seek bar and whether the bar shows', (_, page, counter, reveals) => {
    const { elements, bus, shown } = setUp();
    bus.dispatch('pageShown', page);
    expect(elements.counter.textContent).toBe(counter);
    expect([elements.seek.max, elements.seek.value]).toEqual([String(page.count - 1), String(page.index)]);
    expect(shown()).toBe(reveals);
  });

  it('hides the bar again after a while', () => {
    const { bus, shown } = setUp();
    bus.dispatch('pageShown', { kind: 'archive', index: 0, count: 3, pagesShown: 1 });
    vi.advanceTimersByTime(1399);
    expect(shown()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(shown()).toBe(false);
  });

  it.each([
    ['archive', '5', false],
    ['text', '0', true],
  ])('an opened %s book sets the range %s; a text book shows the bar: %s', (kind, max, reveals) => {
    const { elements, bus, shown } = setUp();
    bus.dispatch('bookOpened', { kind, anchor: '/b', pageCount: 6 });
    expect(elements.seek.disabled).toBe(false);
    expect(elements.seek.max).toBe(max);
    expect(shown()).toBe(reveals);
  });
});

describe('a turn', () => {
  it.each([
    ['a single page', { bookKind: 'archive', spreadMode: false, pagesShown: 1 }, 4, '5 / 10', '4'],
    ['a spread, as the last one shown', { bookKind: 'pdf', spreadMode: true, pagesShown: 2 }, 4, '5-6 / 10', '4'],
    ['the last page of a spread book', { bookKind: 'archive', spreadMode: true, pagesShown: 2 }, 9, '10 / 10', '9'],
    ['a single page after a spread', { bookKind: 'archive', spreadMode: false, pagesShown: 2 }, 4, '5 / 10', '4'],
    ['a text page, left to its reader', { bookKind: 'text', spreadMode: false, pagesShown: 1 }, 4, '1 / 10', '0'],
  ])('%s moves the counter and the seek bar before the page is shown', (_, book, index, counter, seek) => {
    const { state, elements, bus } = setUp();
    Object.assign(state, book, { pageCount: 10 });
    bus.dispatch('pageShown', { kind: book.bookKind, index: 0, count: 10, pagesShown: 1 });
    bus.dispatch('pageChanged', { index });
    expect([elements.counter.textContent, elements.seek.value]).toEqual([counter, seek]);
  });
});

describe('the pointer near the bottom edge', () => {
  it.each([
    ['reveals the bar', 740, [], false, true],
    ['does nothing further up', 730, [], false, false],
    ['does nothing during a pan drag', 790, ['panDragStarted'], false, false],
    ['reveals it again after the drag', 790, ['panDragStarted', 'panDragEnded'], false, true],
    ['does nothing over the grid', 790, [], true, false],
  ])('%s', (_, y, events, gridOpen, reveals) => {
    const { state, bus, win, shown } = setUp();
    state.gridOpen = gridOpen;
    for (const name of events) bus.dispatch(name, { swallowClick: false });
    win.fire('mousemove', { clientY: y });
    expect(shown()).toBe(reveals);
  });
});

describe('what holds the bar', () => {
  const revealAtEdge = (win) => win.fire('mousemove', { clientY: 790 });

  it('stays while the pointer rests on it and hides 1.4 s after it leaves', () => {
    const { elements, win, shown } = setUp();
    revealAtEdge(win);
    elements.bar.fire('pointerenter');
    vi.advanceTimersByTime(10000);
    expect(shown()).toBe(true);
    elements.bar.fire('pointerleave');
    vi.advanceTimersByTime(1399);
    expect(shown()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(shown()).toBe(false);
  });

  it('stays through page turns while the pointer is on it', () => {
    const { elements, bus, win, shown } = setUp();
    revealAtEdge(win);
    elements.bar.fire('pointerenter');
    bus.dispatch('pageShown', { kind: 'archive', index: 1, count: 3, pagesShown: 1 });
    vi.advanceTimersByTime(10000);
    expect(shown()).toBe(true);
  });

  it('stays while the shelf strip is open and hides 1.4 s after it closes', () => {
    const { state, bus, shown } = setUp();
    state.shelfOpen = true;
    bus.dispatch('panelOpened', { panel: 'shelf' });
    bus.dispatch('pageShown', { kind: 'archive', index: 1, count: 3, pagesShown: 1 });
    vi.advanceTimersByTime(10000);
    expect(shown()).toBe(true);
    state.shelfOpen = false;
    bus.dispatch('panelClosed', { panel: 'shelf' });
    vi.advanceTimersByTime(1399);
    expect(shown()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(shown()).toBe(false);
  });

  it('a pointer that comes onto the hidden bar does not show it; a press does', () => {
    const { elements, shown } = setUp();
    elements.bar.fire('pointerenter');
    expect(shown()).toBe(false);
    elements.bar.fire('pointerdown');
    expect(shown()).toBe(true);
    vi.advanceTimersByTime(10000);
    expect(shown()).toBe(true);
  });

  it('another panel closing leaves the bar to its timer', () => {
    const { bus, shown } = setUp();
    bus.dispatch('pageShown', { kind: 'archive', index: 1, count: 3, pagesShown: 1 });
    bus.dispatch('panelClosed', { panel: 'grid' });
    vi.advanceTimersByTime(1400);
    expect(shown()).toBe(false);
  });
});
