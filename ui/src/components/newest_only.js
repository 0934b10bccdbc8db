// One job at a time; a job asked for while one runs waits, and a newer one
// takes its place, so that work the reader has already passed is never done.
// `run(job)` resolves when the job is finished; a rejection ends only that job.
export function createNewestOnly(run) {
  let waiting = null;
  let running = false;

  async function drain() {
    running = true;
    while (waiting !== null) {
      const job = waiting;
      waiting = null;
      try {
        await run(job);
      } catch {
        // The job reports its own failure; the next one still runs.
      }
    }
    running = false;
  }

  return {
    request(job) {
      waiting = job;
      if (!running) drain();
    },
    get busy() {
      return running;
    },
  };
}
