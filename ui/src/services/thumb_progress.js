// The background thumbnail job's progress, polled while an archive or folder
// book's thumbnails are made. One poll at a time: an answer for a poll that
// was stopped or replaced is dropped.
//
// Hears: openStarted (stops), bookOpened (archive and folder books: starts).
// Dispatches: thumbProgressChanged.
import * as api from '../bridge/api.js';

const POLL_MS = 500;

export function createThumbProgress({ bus }) {
  let timer = null;
  let poll = 0;

  function stop() {
    clearInterval(timer);
    timer = null;
    poll += 1;
    bus.dispatch('thumbProgressChanged', { running: false, completed: 0, total: 0 });
  }

  async function check(mine) {
    let counts;
    try {
      counts = await api.getThumbProgress();
    } catch {
      if (mine === poll) stop();
      return;
    }
    if (mine !== poll) return;
    const { completed, total } = counts;
    if (total <= 0) return;
    if (completed >= total) {
      stop();
      return;
    }
    bus.dispatch('thumbProgressChanged', { running: true, completed, total });
  }

  function start() {
    stop();
    bus.dispatch('thumbProgressChanged', { running: true, completed: 0, total: 0 });
    const mine = poll;
    timer = setInterval(() => check(mine), POLL_MS);
  }

  bus.on('openStarted', stop);
  bus.on('bookOpened', ({ kind }) => {
    if (kind === 'archive') start();
  });
}
