import { describe, expect, it } from 'vitest';
import {
  ACTION_IDS,
  assignKey,
  copyDefaultKeymap,
  keyLabel,
  loadKeymap,
  matchesBinding,
} from '../src/state/keymap.js';

function storageWith(text) {
  return { getItem: (key) => (key === 'keymap' ? text : null) };
}

describe('keyLabel', () => {
  it.each([
    [{ key: '' }, '未設定'],
    [undefined, '未設定'],
    [{ key: 'ArrowLeft' }, '←'],
    [{ key: 'ArrowDown' }, '↓'],
    [{ key: ' ' }, 'Space'],
    [{ key: 'd' }, 'D'],
    [{ key: '+' }, '+'],
    [{ key: 'Home' }, 'Home'],
    [{ key: 'b', ctrl: true }, 'Ctrl+B'],
    [{ key: 'PageDown', ctrl: false }, 'PageDown'],
  ])('%j → %s', (binding, label) => {
    expect(keyLabel(binding)).toBe(label);
  });
});

describe('matchesBinding', () => {
  it.each([
    ['same key', { key: 'd' }, { key: 'd' }, true],
    ['Shift or Caps Lock', { key: 'D', shiftKey: true }, { key: 'd' }, true],
    ['a captured capital matches the plain letter', { key: 'a' }, { key: 'A', ctrl: false }, true],
    ['Ctrl must be held', { key: 'b' }, { key: 'b', ctrl: true }, false],
    ['Ctrl must not be held', { key: 'b', ctrl: true, ctrlKey: true }, { key: 'b' }, false],
    ['Ctrl+B', { key: 'b', ctrlKey: true }, { key: 'b', ctrl: true }, true],
    ['Alt and Meta are ignored', { key: 'r', altKey: true, metaKey: true }, { key: 'r' }, true],
    ['"=" matches "+"', { key: '=' }, { key: '+' }, true],
    ['"+" does not match "="', { key: '+' }, { key: '=' }, false],
    ['unbound never matches', { key: '' }, { key: '' }, false],
    ['other key', { key: 'ArrowLeft' }, { key: 'ArrowRight' }, false],
  ])('%s', (_, event, binding, expected) => {
    expect(matchesBinding(event, binding)).toBe(expected);
  });
});

describe('loadKeymap', () => {
  it.each([
    ['absent', null],
    ['unparsable', '{"prev": '],
    ['not an object', '[1, 2]'],
    ['a number', '7'],
  ])('%s text gives the defaults', (_, text) => {
    expect(loadKeymap(storageWith(text))).toEqual(copyDefaultKeymap());
  });

  it('takes stored entries whole and ignores unknown ids and entries without a text key', () => {
    const keymap = loadKeymap(
      storageWith(
        JSON.stringify({
          prev: { key: '' },
          next: { key: 'j', ctrl: false },
          home: { key: 5 },
          end: null,
          launch: { key: 'x' },
        }),
      ),
    );
    expect(keymap.prev).toEqual({ key: '' });
    expect(keymap.next).toEqual({ key: 'j', ctrl: false });
    expect(keymap.home).toEqual({ key: 'Home' });
    expect(keymap.end).toEqual({ key: 'End' });
    expect(Object.keys(keymap)).toEqual(ACTION_IDS);
  });
});

describe('assignKey', () => {
  it.each([
    ['"d" to prev unbinds toggleSpread', { key: 'd', ctrl: false }, { toggleSpread: { key: '' } }],
    ['Ctrl+D leaves toggleSpread', { key: 'd', ctrl: true }, { toggleSpread: { key: 'd' } }],
    ['case is ignored', { key: 'D', ctrl: false }, { toggleSpread: { key: '' } }],
    ['"=" leaves zoomIn on "+"', { key: '=', ctrl: false }, { zoomIn: { key: '+' } }],
    ['Ctrl+B unbinds only the list', { key: 'b', ctrl: true }, { toggleBookmark: { key: 'b' }, bookmarksList: { key: '' } }],
  ])('%s', (_, binding, expectedOthers) => {
    const defaults = copyDefaultKeymap();
    const keymap = assignKey(defaults, 'prev', binding);
    expect(keymap.prev).toEqual(binding);
    for (const [id, entry] of Object.entries(expectedOthers)) expect(keymap[id]).toEqual(entry);
    expect(defaults).toEqual(copyDefaultKeymap());
  });

  it('rebinding an action to its own key keeps the others', () => {
    const keymap = assignKey(copyDefaultKeymap(), 'toggleSpread', { key: 'd', ctrl: false });
    const expected = { ...copyDefaultKeymap(), toggleSpread: { key: 'd', ctrl: false } };
    expect(keymap).toEqual(expected);
  });
});
