import { describe, expect, it } from 'vitest';
import { createNewestOnly } from '../src/components/newest_only.js';

// Jobs that the test finishes by hand, in the order they started.
function harness() {
  const started = [];
  const slot = createNewestOnly(
    (job) =>
      new Promise((resolve, reject) => {
        started.push({ job, resolve, reject });
      }),
  );
  const settle = async (how = 'resolve') => {
    started.at(-1)[how](new Error('failed'));
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  };
  return { slot, started, settle };
}

describe('newest-only slot', () => {
  it('runs a job at once when idle and only the newest of those asked for meanwhile', async () => {
    const { slot, started, settle } = harness();
    slot.request(1);
    expect(started.map((s) => s.job)).toEqual([1]);
    for (const job of [2, 3, 4]) slot.request(job);
    expect(started.map((s) => s.job)).toEqual([1]);
    await settle();
    expect(started.map((s) => s.job)).toEqual([1, 4]);
    await settle();
    expect(slot.busy).toBe(false);
    slot.request(5);
    expect(started.map((s) => s.job)).toEqual([1, 4, 5]);
  });

  it('goes on to the waiting job after one fails', async () => {
    const { slot, started, settle } = harness();
    slot.request('a');
    slot.request('b');
    await settle('reject');
    expect(started.map((s) => s.job)).toEqual(['a', 'b']);
    await settle();
    expect(slot.busy).toBe(false);
  });
});
