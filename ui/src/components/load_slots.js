// At most `limit` loads at once, taken from a list of wanted items that the
// caller replaces as its needs change (the nearest first), so that a freed
// slot goes to what is wanted most at that moment, not to what was asked for
// first. `load(item)` returns a promise; its slot is free once it settles,
// whether it succeeds or fails.
export function createLoadSlots(limit, load) {
  let running = 0;
  let waiting = [];

  function pump() {
    while (running < limit && waiting.length > 0) {
      running += 1;
      const free = () => {
        running -= 1;
        pump();
      };
      // The load reports its own failure; here it only frees the slot.
      Promise.resolve(load(waiting.shift())).then(free, free);
    }
  }

  return {
    // The items to load next, most wanted first; those not started yet
    // before this call are forgotten unless listed again.
    want(items) {
      waiting = [...items];
      pump();
    },
    get running() {
      return running;
    },
    get waiting() {
      return waiting.length;
    },
  };
}
