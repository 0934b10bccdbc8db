// The thumbnail job's progress pill, polled while a book's thumbnails are made.
export function createProgressPill() {
  return {
    startThumbProgressPoll() {},
    stopThumbProgressPoll() {},
  };
}
