// The thumbnail job's progress pill, polled while a book's thumbnails are made.
// One poll at a time: an answer for a poll that was stopped or replaced is
// dropped.
import * as api from '../bridge/api.js';

const POLL_MS = 500;

export function createProgressPill({ elements }) {
  const { progress, progressText, progressFill } = elements;
  let timer = null;
  let poll = 0;

  function stopThumbProgressPoll() {
    clearInterval(timer);
    timer = null;
    poll += 1;
    progress.classList.add('hidden');
  }

  async function check(mine) {
    let counts;
    try {
      counts = await api.getThumbProgress();
    } catch {
      if (mine === poll) stopThumbProgressPoll();
      return;
    }
    if (mine !== poll) return;
    const { completed, total } = counts;
    if (total <= 0) return;
    if (completed >= total) {
      stopThumbProgressPoll();
      return;
    }
    progressFill.style.width = `${Math.round((completed / total) * 100)}%`;
    progressText.textContent = `画像を準備中… ${completed} / ${total}`;
  }

  function startThumbProgressPoll() {
    stopThumbProgressPoll();
    progress.classList.remove('hidden');
    progressFill.style.width = '0%';
    progressText.textContent = '画像を準備中…';
    const mine = poll;
    timer = setInterval(() => check(mine), POLL_MS);
  }

  return { startThumbProgressPoll, stopThumbProgressPoll };
}
