import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { createEventBus, EVENT_NAMES } from '../src/state/events.js';

// A bus of two events whose listener errors are collected.
function setUp() {
  const errors = [];
  const bus = createEventBus({ names: ['a', 'b'], reportError: (error) => errors.push(error) });
  const heard = [];
  const listener = (name) => (detail) => heard.push([name, detail]);
  return { bus, heard, errors, listener };
}

describe('the event bus', () => {
  it('tells each listener of its own event, in the order they came, with the detail', () => {
    const { bus, heard, listener } = setUp();
    bus.on('a', listener('first'));
    bus.on('a', listener('second'));
    bus.on('b', listener('other'));
    bus.dispatch('a', { page: 3 });
    expect(heard).toEqual([
      ['first', { page: 3 }],
      ['second', { page: 3 }],
    ]);
  });

  it('gives an empty detail when none is passed', () => {
    const { bus, heard, listener } = setUp();
    bus.on('a', listener('only'));
    bus.dispatch('a');
    expect(heard).toEqual([['only', {}]]);
  });

  it('calls a listener added twice once', () => {
    const { bus, heard, listener } = setUp();
    const once = listener('once');
    bus.on('a', once);
    bus.on('a', once);
    bus.dispatch('a');
    expect(heard).toHaveLength(1);
  });

  it('stops calling a listener once it is off, and ignores an unknown one', () => {
    const { bus, heard, listener } = setUp();
    const gone = listener('gone');
    bus.on('a', gone);
    bus.off('a', gone);
    bus.off('a', () => {});
    bus.off('b', gone);
    bus.dispatch('a');
    expect(heard).toEqual([]);
  });

  it('does not call a listener that an earlier one removed during the dispatch', () => {
    const { bus, heard, listener } = setUp();
    const later = listener('later');
    const remover = () => {
      bus.off('a', later);
      bus.off('a', remover);
    };
    bus.on('a', remover);
    bus.on('a', later);
    bus.dispatch('a');
    expect(heard).toEqual([]);
    bus.on('a', later);
    bus.dispatch('a');
    expect(heard).toEqual([['later', {}]]);
  });

  it('still calls the others when a listener removes itself', () => {
    const { bus, heard, listener } = setUp();
    const self = () => bus.off('a', self);
    bus.on('a', self);
    bus.on('a', listener('next'));
    bus.dispatch('a');
    bus.dispatch('a');
    expect(heard).toEqual([
      ['next', {}],
      ['next', {}],
    ]);
  });

  it('calls a listener added during a dispatch from the next one on', () => {
    const { bus, heard, listener } = setUp();
    const added = listener('added');
    bus.on('a', () => bus.on('a', added));
    bus.dispatch('a');
    expect(heard).toEqual([]);
    bus.dispatch('a');
    expect(heard).toEqual([['added', {}]]);
  });

  it('finishes an outer dispatch after one dispatched from a listener', () => {
    const { bus, heard, listener } = setUp();
    bus.on('a', () => bus.dispatch('b', { inner: true }));
    bus.on('a', listener('outer'));
    bus.on('b', listener('inner'));
    bus.dispatch('a', { outer: true });
    expect(heard).toEqual([
      ['inner', { inner: true }],
      ['outer', { outer: true }],
    ]);
  });

  it('reports a failing listener and still tells the others', () => {
    const { bus, heard, errors, listener } = setUp();
    const failure = new Error('broken listener');
    bus.on('a', () => {
      throw failure;
    });
    bus.on('a', listener('after'));
    bus.dispatch('a');
    expect(heard).toEqual([['after', {}]]);
    expect(errors).toEqual([failure]);
  });

  it('throws a failing listener\'s error outside the dispatch by default', async () => {
    const bus = createEventBus({ names: ['a'] });
    const failure = new Error('broken listener');
    bus.on('a', () => {
      throw failure;
    });
    const heard = [];
    bus.on('a', () => heard.push('after'));
    const uncaught = new Promise((resolve) => process.once('uncaughtException', resolve));
    expect(() => bus.dispatch('a')).not.toThrow();
    expect(heard).toEqual(['after']);
    expect(await uncaught).toBe(failure);
  });

  it.each([
    ['on', (bus) => bus.on('pageShwon', () => {})],
    ['off', (bus) => bus.off('pageShwon', () => {})],
    ['dispatch', (bus) => bus.dispatch('pageShwon')],
  ])('refuses an unknown event name in %s', (_, call) => {
    expect(() => call(createEventBus())).toThrow('unknown event: pageShwon');
  });

});

// Every module's uses of the bus, read from the sources, so that a name in a
// path the browser tests never take is checked too.
function busUses(kind) {
  const src = new URL('../src/', import.meta.url).pathname;
  const files = readdirSync(src, { recursive: true }).filter((file) => file.endsWith('.js'));
  const text = files.map((file) => readFileSync(join(src, file), 'utf8')).join('\n');
  const names = [...text.matchAll(new RegExp(`bus\\.${kind}\\(\\s*'(\\w+)'`, 'g'))].map((m) => m[1]);
  // The shelf and the tree pick one of two names.
  for (const m of text.matchAll(/bus\.dispatch\([\w.]+ \? '(\w+)' : '(\w+)'/g)) {
    if (kind === 'dispatch') names.push(m[1], m[2]);
  }
  return new Set(names);
}

describe('the page\'s events', () => {
  it('are all known to the bus', () => {
    for (const kind of ['on', 'off', 'dispatch']) {
      for (const name of busUses(kind)) expect(EVENT_NAMES, `bus.${kind}('${name}')`).toContain(name);
    }
  });

  it('are each dispatched somewhere, and heard only if so', () => {
    const dispatched = busUses('dispatch');
    expect(dispatched).toEqual(new Set(EVENT_NAMES));
    for (const name of busUses('on')) expect([...dispatched], `bus.on('${name}')`).toContain(name);
  });
});
