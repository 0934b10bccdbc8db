import { describe, expect, it } from 'vitest';
import { createLoadSlots } from '../src/components/load_slots.js';
import { sortTreeRows } from '../src/components/tree_sort.js';
import {
  minimapCanvasLayout,
  navigatorBoxSize,
  navigatorRect,
  navigatorView,
  panForNavigatorPoint,
} from '../src/geometry/navigator.js';

const row = (name, kind, extra = {}) => ({
  name,
  path: `/b/${name}`,
  isDir: kind === 'folder',
  kind,
  mtime: 0,
  size: 0,
  ...extra,
});
const names = (rows) => rows.map((r) => r.name);

describe('sortTreeRows', () => {
  const mixed = [
    row('b.zip', 'archive'),
    row('Zeta', 'folder'),
    row('a.png', 'image'),
    row('alpha', 'folder'),
    row('c.txt', 'text'),
  ];

  it.each([
    ['name ascending', 'name', true, ['alpha', 'Zeta', 'a.png', 'b.zip', 'c.txt']],
    ['name descending keeps folders first', 'name', false, ['Zeta', 'alpha', 'c.txt', 'b.zip', 'a.png']],
    ['an unknown key sorts by name', 'colour', true, ['alpha', 'Zeta', 'a.png', 'b.zip', 'c.txt']],
  ])('%s', (_, key, ascending, expected) => {
    expect(names(sortTreeRows(mixed, key, ascending))).toEqual(expected);
  });

  it('ranks kinds folder, archive, image, other, then pdf and text', () => {
    const rows = [
      row('t.md', 'text'),
      row('p.pdf', 'pdf'),
      row('o.dat', 'other'),
      row('i.png', 'image'),
      row('a.zip', 'archive'),
      row('f', 'folder'),
    ];
    expect(names(sortTreeRows(rows, 'kind', true))).toEqual(['f', 'a.zip', 'i.png', 'o.dat', 'p.pdf', 't.md']);
    expect(names(sortTreeRows(rows, 'kind', false))).toEqual(['f', 't.md', 'p.pdf', 'o.dat', 'i.png', 'a.zip']);
  });

  it('breaks equal dates and sizes by name with numbers in order', () => {
    const rows = [
      row('vol10.zip', 'archive', { mtime: 5, size: 9 }),
      row('vol2.zip', 'archive', { mtime: 5, size: 9 }),
      row('old.zip', 'archive', { mtime: 1, size: 20 }),
    ];
    expect(names(sortTreeRows(rows, 'date', true))).toEqual(['old.zip', 'vol2.zip', 'vol10.zip']);
    expect(names(sortTreeRows(rows, 'date', false))).toEqual(['vol10.zip', 'vol2.zip', 'old.zip']);
    expect(names(sortTreeRows(rows, 'size', true))).toEqual(['vol2.zip', 'vol10.zip', 'old.zip']);
  });

  it('returns a copy and leaves the listing as received', () => {
    const rows = [row('b', 'folder'), row('a', 'folder')];
    expect(names(sortTreeRows(rows, 'name', true))).toEqual(['a', 'b']);
    expect(names(rows)).toEqual(['b', 'a']);
  });
});

describe('navigatorView', () => {
  const base = { openGeneration: 3, pageIndex: 7, pagesShown: 2, spreadMode: true };
  it.each([
    ['rtl spread puts the later page left', { ...base, bindMode: 'rtl' }, [8, 7], '3:spread:8-7'],
    ['ltr spread puts the earlier page left', { ...base, bindMode: 'ltr' }, [7, 8], '3:spread:7-8'],
    ['a lone page in spread mode', { ...base, pagesShown: 1, bindMode: 'rtl' }, [7], '3:single:7'],
    ['single mode', { ...base, spreadMode: false, bindMode: 'rtl' }, [7], '3:single:7'],
  ])('%s', (_, state, pages, key) => {
    expect(navigatorView(state)).toEqual({ pages, key });
  });
});

describe('minimap canvas and box', () => {
  it('draws the pages side by side at the tallest height', () => {
    expect(minimapCanvasLayout([{ width: 100, height: 200 }, { width: 300, height: 400 }])).toEqual({
      width: 500,
      height: 400,
      places: [
        { x: 0, width: 200, height: 400 },
        { x: 200, width: 300, height: 400 },
      ],
    });
  });

  it.each([
    ['a wide canvas fills the width', 540, 270, { width: 270, height: 135 }],
    ['a tall canvas fills the height', 200, 400, { width: 135, height: 270 }],
    ['a square fills the box', 50, 50, { width: 270, height: 270 }],
    ['a zero height counts as square', 10, 0, { width: 270, height: 270 }],
    ['zero by zero counts as square', 0, 0, { width: 270, height: 270 }],
  ])('%s', (_, w, h, expected) => {
    expect(navigatorBoxSize(w, h)).toEqual(expected);
  });
});

describe('navigatorRect', () => {
  const viewer = { width: 1000, height: 800 };
  const box = { width: 135, height: 270 };
  const display = { width: 1000, height: 2000 };

  it.each([
    ['centred', { x: 0, y: 0 }, { left: 0, top: 81, width: 135, height: 108 }],
    ['panned to the top limit', { x: 0, y: 600 }, { left: 0, top: 0, width: 135, height: 108 }],
    ['panned to the bottom limit', { x: 0, y: -600 }, { left: 0, top: 162, width: 135, height: 108 }],
    ['beyond the limits it stays inside', { x: 0, y: 5000 }, { left: 0, top: 0, width: 135, height: 108 }],
  ])('%s', (_, pan, expected) => {
    const rect = navigatorRect({ display, viewer, pan, box });
    for (const side of Object.keys(expected)) expect(rect[side]).toBeCloseTo(expected[side]);
  });

  it('a display smaller than the viewer is covered whole', () => {
    const rect = navigatorRect({ display: { width: 500, height: 500 }, viewer, pan: { x: 0, y: 0 }, box });
    expect(rect).toEqual({ left: 0, top: 0, width: 135, height: 270 });
  });

  it.each([
    ['an empty box', { display, viewer, pan: { x: 0, y: 0 }, box: { width: 0, height: 270 } }],
    ['no display yet', { display: { width: 0, height: 0 }, viewer, pan: { x: 0, y: 0 }, box }],
  ])('nothing for %s', (_, args) => {
    expect(navigatorRect(args)).toBeNull();
  });
});

describe('panForNavigatorPoint', () => {
  const box = { left: 700, top: 400, width: 135, height: 270 };
  const display = { width: 1000, height: 2000 };
  it.each([
    ['the centre centres the page', 767.5, 535, { panX: 0, panY: 0 }],
    ['the top-left corner', 700, 400, { panX: 500, panY: 1000 }],
    ['outside the box clamps to its edge', 2000, 0, { panX: -500, panY: 1000 }],
  ])('%s', (_, x, y, expected) => {
    expect(panForNavigatorPoint({ x, y, box, display })).toEqual(expected);
  });
});

describe('createLoadSlots', () => {
  // Loads that end when the test says, by item.
  function heldLoads() {
    const started = [];
    const ends = new Map();
    const load = (item) =>
      new Promise((resolve, reject) => {
        started.push(item);
        ends.set(item, { resolve, reject });
      });
    // Settles the load and lets the slot's hand-over run.
    const end = async (item, failed = false) => {
      if (failed) ends.get(item).reject(new Error('no thumbnail'));
      else ends.get(item).resolve();
      for (let i = 0; i < 5; i += 1) await Promise.resolve();
    };
    return { started, load, end };
  }

  it('runs four at once and gives a freed slot to the first item wanted then', async () => {
    const { started, load, end } = heldLoads();
    const slots = createLoadSlots(4, load);
    slots.want([0, 1, 2, 3, 4, 5]);
    expect(started).toEqual([0, 1, 2, 3]);
    expect([slots.running, slots.waiting]).toEqual([4, 2]);

    // The view moved: what it needs now comes before what was asked first.
    slots.want([9, 8, 4]);
    await end(1);
    expect(started).toEqual([0, 1, 2, 3, 9]);
    expect([slots.running, slots.waiting]).toEqual([4, 2]);

    // A failed load frees its slot too.
    await end(0, true);
    expect(started).toEqual([0, 1, 2, 3, 9, 8]);
    for (const item of [2, 3, 9, 8]) await end(item);
    expect(started).toEqual([0, 1, 2, 3, 9, 8, 4]);
    await end(4);
    expect([slots.running, slots.waiting]).toEqual([0, 0]);
  });

  it('wanting nothing drops the waiting items; the running ones end', async () => {
    const { started, load, end } = heldLoads();
    const slots = createLoadSlots(2, load);
    slots.want([0, 1, 2, 3]);
    slots.want([]);
    expect([slots.running, slots.waiting]).toEqual([2, 0]);
    await end(0);
    await end(1);
    expect(started).toEqual([0, 1]);
    expect(slots.running).toBe(0);
    // A later want starts at once.
    slots.want([7]);
    expect(started).toEqual([0, 1, 7]);
  });
});
