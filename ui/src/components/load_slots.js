// At most `limit` loads at once; the others wait first come, first served.
export function createLoadSlots(limit) {
  let running = 0;
  const waiting = [];
  return {
    // Resolves once the caller holds a slot.
    acquire() {
      if (running < limit) {
        running += 1;
        return Promise.resolve();
      }
      return new Promise((resolve) => waiting.push(resolve));
    },
    // Hands the slot to the first waiting load, or frees it.
    release() {
      const next = waiting.shift();
      if (next) next();
      else running -= 1;
    },
    get running() {
      return running;
    },
    get waiting() {
      return waiting.length;
    },
  };
}
