// Every core command has its one function, sending exactly the argument keys
// the core decodes; both kinds of failure reach the caller as a CoreError.
import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const sent = [];
const sentArgs = [];
let answer = () => Promise.resolve(null);
vi.mock('../src/bridge/shell.js', () => ({
  invoke: (name, args) => {
    sent.push({ name, keys: Object.keys(args).sort() });
    sentArgs.push(args);
    return answer();
  },
}));
const api = await import('../src/bridge/api.js');
const { CoreError } = await import('../src/bridge/errors.js');

const commands = new URL('../../core/commands/', import.meta.url);

// command name → sorted argument keys, read from the core's sources.
function coreCommands() {
  const table = readFileSync(new URL('command_table.cpp', commands), 'utf8');
  const names = [...table.matchAll(/\{"(\w+)", k(?:Quick|Slow)/g)].map((m) => m[1]);
  const keys = new Map();
  for (const file of ['quick_commands.cpp', 'slow_commands.cpp']) {
    const text = readFileSync(new URL(file, commands), 'utf8');
    for (const chunk of text.split('CommandReply cmd_').slice(1)) {
      const name = chunk.match(/^(\w+)\(/)[1];
      const body = chunk.split(/\n}\n/)[0];
      const args = body.match(/with_args<[^(]*\(\s*call,\s*\{([^}]*)\}/);
      keys.set(name, args ? [...args[1].matchAll(/"(\w+)"/g)].map((m) => m[1]).sort() : []);
    }
  }
  return new Map(names.map((name) => [name, keys.get(name)]));
}

describe('api', () => {
  beforeEach(() => {
    sent.length = 0;
    sentArgs.length = 0;
    answer = () => Promise.resolve(null);
  });

  it('has one function per command with the core’s argument keys', async () => {
    const functions = Object.values(api);
    for (const f of functions) await f(...Array(f.length).fill('x'));
    const expected = coreCommands();
    expect(sent.map((s) => s.name).sort()).toEqual([...expected.keys()].sort());
    for (const { name, keys } of sent) expect(keys, name).toEqual(expected.get(name));
  });

  it.each([
    ['addToShelf', 'add_to_shelf'],
    ['addBookmark', 'add_bookmark'],
  ])('%s hands its thumbnail over, null when there is none', async (name, command) => {
    await api[name]('/b/p.pdf', 1, '/9j/2Q==');
    await api[name]('/b/a.cbz', 0);
    expect(sent.map((s) => s.name)).toEqual([command, command]);
    expect(sentArgs).toEqual([
      { anchor: '/b/p.pdf', page: 1, thumb: '/9j/2Q==' },
      { anchor: '/b/a.cbz', page: 0, thumb: null },
    ]);
  });

  it.each([
    ['a core error', () => Promise.reject('ページ番号が範囲外です'), 'ページ番号が範囲外です'],
    ['a failed request', () => Promise.reject(new TypeError('Failed to fetch')), 'Failed to fetch'],
  ])('rejects with a CoreError for %s', async (_, reply, message) => {
    answer = reply;
    const failure = await api.getPage(0).catch((e) => e);
    expect(failure).toBeInstanceOf(CoreError);
    expect(failure.message).toBe(message);
  });
});
