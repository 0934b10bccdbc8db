import { afterEach, describe, expect, it, vi } from 'vitest';
import { onDragDropEvent } from '../src/bridge/shell.js';

const reply = (value) => ({
  ok: true,
  headers: { get: () => 'application/json' },
  json: async () => value,
});

afterEach(() => vi.unstubAllGlobals());

describe('shell events', () => {
  it('pass over replies and entries that are not events, and go on polling', async () => {
    const drop = { type: 'drop', paths: ['/a.cbz'], position: { x: 1, y: 1 } };
    const replies = [{}, [null, 5, 'x', drop]];
    let end;
    const ended = new Promise((resolve) => (end = resolve));
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => (replies.length > 0 ? reply(replies.shift()) : ended.then(() => reply([])))),
    );
    const seen = [];
    let stop;
    const received = new Promise((resolve) => {
      stop = onDragDropEvent((event) => {
        seen.push(event);
        resolve();
      });
    });
    await received;
    stop();
    end();
    expect(seen).toEqual([drop]);
  });
});
