import { describe, expect, it } from 'vitest';
import { routeKeyDown, routeWheel } from '../src/state/gestures.js';
import { copyDefaultKeymap } from '../src/state/keymap.js';

const closed = {
  captureAction: null,
  helpOpen: false,
  keybindOpen: false,
  aboutOpen: false,
  textsOpen: false,
  gridOpen: false,
  bookmarkPanelOpen: false,
  resumeOpen: false,
};

const key = (name, ctrlKey = false) => ({ key: name, ctrlKey });
const nothing = { prevent: false, effect: null };
const runs = (id) => ({ prevent: true, effect: 'action', action: id });
const only = (effect) => ({ prevent: false, effect });

describe('routeKeyDown', () => {
  const keymap = copyDefaultKeymap();
  it.each([
    ['capture ignores a modifier alone', { captureAction: 'prev' }, key('Shift'), { prevent: true, effect: null }],
    ['capture ends on Escape', { captureAction: 'prev' }, key('Escape'), { prevent: true, effect: 'endCapture' }],
    ['capture takes any other key', { captureAction: 'prev' }, key('A'), { prevent: true, effect: 'assign' }],
    ['capture takes a bound key too', { captureAction: 'prev', helpOpen: true }, key('h'), { prevent: true, effect: 'assign' }],
    ['help closes on its key', { helpOpen: true }, key('h'), only('closeHelp')],
    ['help closes on Escape', { helpOpen: true }, key('Escape'), only('closeHelp')],
    ['help holds the grid key back', { helpOpen: true }, key('a'), nothing],
    ['key page closes on Escape', { keybindOpen: true }, key('Escape'), only('closeKeybind')],
    ['key page holds page keys back', { keybindOpen: true }, key('ArrowRight'), nothing],
    ['about closes on Escape', { aboutOpen: true }, key('Escape'), only('closeAbout')],
    ['texts step back on Escape', { textsOpen: true }, key('Escape'), only('stepBackTexts')],
    ['texts hold the help key back', { textsOpen: true }, key('h'), nothing],
    ['help key', {}, key('h'), runs('toggleHelp')],
    ['grid key closes an open grid', { gridOpen: true }, key('a'), runs('toggleGrid')],
    ['Ctrl+B is the bookmark list', {}, key('b', true), runs('bookmarksList')],
    ['B toggles the bookmark', {}, key('b'), runs('toggleBookmark')],
    ['the bookmark list key works over the grid', { gridOpen: true }, key('b', true), runs('bookmarksList')],
    ['grid closes on Escape', { gridOpen: true }, key('Escape'), only('closeGrid')],
    ['grid holds page keys back', { gridOpen: true }, key('ArrowRight'), nothing],
    ['panel closes on Escape', { bookmarkPanelOpen: true }, key('Escape'), only('closeBookmarkPanel')],
    ['panel holds page keys back', { bookmarkPanelOpen: true }, key('ArrowLeft'), nothing],
    ['Escape closes the dropdowns', {}, key('Escape'), only('closeDropdowns')],
    ['next page', {}, key('ArrowRight'), runs('next')],
    ['"=" zooms in', {}, key('='), runs('zoomIn')],
    ['Ctrl+O opens a file', {}, key('o', true), runs('openFile')],
    ['O alone is unbound', {}, key('o'), nothing],
    ['an unbound key', {}, key('x'), nothing],
  ])('%s', (_, ui, event, expected) => {
    expect(routeKeyDown({ ...closed, ...ui }, event, keymap)).toEqual(expected);
  });

  const typed = (name, ctrlKey = false) => ({ ...key(name, ctrlKey), inTextField: true });
  const overMenu = (name) => ({ ...key(name), menuOpen: true });
  it.each([
    ['a digit typed into a field is the field\'s', {}, typed('0'), nothing],
    ['a page key typed into a field', {}, typed('ArrowRight'), nothing],
    ['a key with Ctrl typed into a field', {}, typed('b', true), nothing],
    ['the help key typed into a field', {}, typed('h'), nothing],
    ['Escape in a field still closes the menus', {}, typed('Escape'), only('closeDropdowns')],
    ['the key assignment page still takes the key', { captureAction: 'prev' }, typed('a'), { prevent: true, effect: 'assign' }],
    ['Enter is the resume question\'s focused button', { resumeOpen: true }, key('Enter'), nothing],
    ['Escape cancels the resume question', { resumeOpen: true }, key('Escape'), only('cancelResume')],
    ['Escape closes a menu over the resume question first', { resumeOpen: true }, overMenu('Escape'), only('closeDropdowns')],
    ['Escape in a field over the resume question', { resumeOpen: true }, { ...typed('Escape'), menuOpen: true }, only('closeDropdowns')],
    ['other keys still act while the resume question shows', { resumeOpen: true }, key('o', true), runs('openFile')],
  ])('%s', (_, ui, press, expected) => {
    expect(routeKeyDown({ ...closed, ...ui }, press, keymap)).toEqual(expected);
  });

  it('Enter bound to a page key still answers the resume question', () => {
    const rebound = { ...copyDefaultKeymap(), next: { key: 'Enter' } };
    expect(routeKeyDown(closed, key('Enter'), rebound)).toEqual(runs('next'));
    expect(routeKeyDown({ ...closed, resumeOpen: true }, key('Enter'), rebound)).toEqual(nothing);
  });

  it('follows a rebinding; the old key no longer acts', () => {
    const rebound = { ...copyDefaultKeymap(), prev: { key: 'd', ctrl: false }, toggleSpread: { key: '' } };
    expect(routeKeyDown(closed, key('D'), rebound)).toEqual(runs('prev'));
    expect(routeKeyDown(closed, key('ArrowLeft'), rebound)).toEqual(nothing);
  });
});

describe('routeWheel', () => {
  const wheel = (fields) => ({
    deltaY: 100,
    ctrlKey: false,
    backHeld: false,
    forwardHeld: false,
    overUi: false,
    ...fields,
  });
  it.each([
    ['down is the next view', {}, wheel({}), { prevent: false, effect: 'view', direction: 1 }],
    ['up is the previous view', {}, wheel({ deltaY: -3 }), { prevent: false, effect: 'view', direction: -1 }],
    ['horizontal does nothing', {}, wheel({ deltaY: 0 }), nothing],
    ['over a UI region', {}, wheel({ overUi: true, ctrlKey: true }), nothing],
    ['help open', { helpOpen: true }, wheel({}), nothing],
    ['key page open', { keybindOpen: true }, wheel({ backHeld: true }), nothing],
    ['about open', { aboutOpen: true }, wheel({}), nothing],
    ['grid scrolls', { gridOpen: true }, wheel({}), nothing],
    ['Ctrl up grows the thumbnails', { gridOpen: true }, wheel({ deltaY: -1, ctrlKey: true }), { prevent: true, effect: 'thumbSize', step: 10 }],
    ['Ctrl down shrinks them', { gridOpen: true }, wheel({ ctrlKey: true }), { prevent: true, effect: 'thumbSize', step: -10 }],
    ['the grid ignores the back button', { gridOpen: true }, wheel({ backHeld: true }), nothing],
    ['back button up zooms in', {}, wheel({ deltaY: -1, backHeld: true }), { prevent: true, effect: 'zoom', factor: 1.15, usesBack: true }],
    ['Ctrl down zooms out', {}, wheel({ ctrlKey: true }), { prevent: true, effect: 'zoom', factor: 1 / 1.15, usesBack: false }],
    ['back wins over forward', {}, wheel({ backHeld: true, forwardHeld: true }), { prevent: true, effect: 'zoom', factor: 1 / 1.15, usesBack: true }],
    ['forward button down: next volume', {}, wheel({ forwardHeld: true }), { prevent: false, effect: 'volume', offset: 1 }],
    ['forward button up: previous volume', {}, wheel({ deltaY: -5, forwardHeld: true }), { prevent: false, effect: 'volume', offset: -1 }],
  ])('%s', (_, ui, event, expected) => {
    expect(routeWheel({ ...closed, ...ui }, event)).toEqual(expected);
  });
});
