import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { ACTION_NAMES, createActions, PANEL_NAMES } from '../src/services/actions.js';

const PANEL_ACTIONS = ['openPanel', 'closePanel', 'togglePanel'];

// A handler for every action but the panel ones, and a panel for every name,
// each open until closed.
function tables() {
  const handlers = Object.fromEntries(
    ACTION_NAMES.filter((name) => !PANEL_ACTIONS.includes(name)).map((name) => [name, vi.fn()]),
  );
  const open = new Set();
  const panels = Object.fromEntries(
    PANEL_NAMES.map((name) => [
      name,
      { open: vi.fn(() => open.add(name)), close: vi.fn(() => open.delete(name)), isOpen: () => open.has(name) },
    ]),
  );
  return { handlers, panels, open };
}

function bound() {
  const { actions, bind } = createActions();
  const { handlers, panels, open } = tables();
  bind(handlers, panels);
  return { actions, handlers, panels, open };
}

describe('the actions', () => {
  it('run the bound handler with the arguments and give back its result', async () => {
    const { actions, handlers } = bound();
    handlers.openPath.mockResolvedValue(true);
    expect(await actions.openPath('/books/a.cbz', { reset: true })).toBe(true);
    expect(handlers.openPath.mock.calls).toEqual([['/books/a.cbz', { reset: true }]]);
    actions.zoomAt(10, 20, 1.25);
    expect(handlers.zoomAt.mock.calls).toEqual([[10, 20, 1.25]]);
  });

  it('are one fixed object, made before anything is bound', () => {
    const { actions, bind } = createActions();
    expect(Object.keys(actions)).toEqual([...ACTION_NAMES]);
    expect(Object.isFrozen(actions)).toBe(true);
    expect(() => actions.goToPage(3)).toThrow('action goToPage before the actions were bound');
    const { handlers, panels } = tables();
    bind(handlers, panels);
    actions.goToPage(3);
    expect(handlers.goToPage).toHaveBeenCalledWith(3);
  });

  it.each([
    ['a missing handler', ({ handlers }) => delete handlers.rotate, 'action handlers: missing rotate; unknown -'],
    ['an unknown handler', ({ handlers }) => (handlers.rotateView = vi.fn()), 'action handlers: missing -; unknown rotateView'],
    ['a panel action as a handler', ({ handlers }) => (handlers.openPanel = vi.fn()), 'unknown openPanel'],
    ['a missing panel', ({ panels }) => delete panels.grid, 'panels: missing grid; unknown -'],
    ['an unknown panel', ({ panels }) => (panels.tree = {}), 'panels: missing -; unknown tree'],
  ])('refuse %s when bound', (_, spoil, message) => {
    const { bind } = createActions();
    const table = tables();
    spoil(table);
    expect(() => bind(table.handlers, table.panels)).toThrow(message);
  });

  it('are bound once', () => {
    const { bind } = createActions();
    const { handlers, panels } = tables();
    bind(handlers, panels);
    expect(() => bind(handlers, panels)).toThrow('the actions are bound already');
  });

  it('open, close and toggle the named panel only', () => {
    const { actions, panels, open } = bound();
    actions.togglePanel('grid');
    expect([...open]).toEqual(['grid']);
    actions.togglePanel('grid');
    expect([...open]).toEqual([]);
    actions.openPanel('help');
    actions.closePanel('help');
    expect(panels.help.open).toHaveBeenCalledTimes(1);
    expect(panels.help.close).toHaveBeenCalledTimes(1);
    expect(panels.bookmarks.open).not.toHaveBeenCalled();
  });

  it.each(PANEL_ACTIONS)('%s refuses an unknown panel', (name) => {
    const { actions } = bound();
    expect(() => actions[name]('shelf')).toThrow('unknown panel: shelf');
  });
});

// Every module's requests, read from the sources, so that a name in a path
// the browser tests never take is checked too.
function sources() {
  const src = new URL('../src/', import.meta.url).pathname;
  const files = readdirSync(src, { recursive: true }).filter((file) => file.endsWith('.js'));
  return files.map((file) => readFileSync(join(src, file), 'utf8')).join('\n');
}

describe("the page's requests", () => {
  const text = sources();
  const asked = new Set([...text.matchAll(/\bactions\.(\w+)\(/g)].map((m) => m[1]));
  const panels = new Set([...text.matchAll(/actions\.\w+Panel\('(\w+)'\)/g)].map((m) => m[1]));

  it('name only known actions, and every action is asked for', () => {
    expect(asked).toEqual(new Set(ACTION_NAMES));
  });

  it('name only known panels', () => {
    expect(panels.size).toBeGreaterThan(0);
    for (const name of panels) expect(PANEL_NAMES, `panel '${name}'`).toContain(name);
  });
});
