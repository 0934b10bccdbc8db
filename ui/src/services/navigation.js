// Page and volume moves, the end of a book and saving the position. It owns
// where the reader is: pageIndex and pageCount.
//
// Dispatches: pageChanged. Actions: openPath (volume moves, one at a time).
// Does the actions goToPage, stepPage, stepView and moveVolume; the opener
// places a new book with enterBook and resumeAt, the text reader's
// pagination sets the count and the page that keeps the reader's place.
import * as api from '../bridge/api.js';
import { pageStep, viewStep } from '../state/page_steps.js';

// A burst of page changes is saved once, after it pauses this long.
const POSITION_SAVE_DELAY_MS = 500;

export function createNavigation({ state, bus, actions }) {
  let pending = null;

  function sendPending() {
    clearTimeout(pending.timer);
    api.savePosition(pending.anchor, pending.page).catch(() => {});
    pending = null;
  }

  // The values are taken now: a save that fires after another book opened
  // still belongs to the book whose page changed. A change in another book
  // sends that save at once rather than dropping it, so paging on quickly
  // after a volume move keeps the previous volume's last page.
  function schedulePositionSave() {
    if (state.anchor === null) return;
    if (pending !== null && pending.anchor !== state.anchor) sendPending();
    if (pending !== null) clearTimeout(pending.timer);
    pending = {
      anchor: state.anchor,
      page: state.pageIndex,
      timer: setTimeout(sendPending, POSITION_SAVE_DELAY_MS),
    };
  }

  function showPage(index, { save = true } = {}) {
    state.pageIndex = index;
    if (save) schedulePositionSave();
    bus.dispatch('pageChanged', { index });
  }

  // One volume move at a time: turns past an end while one runs would each
  // open the neighbour again (and ask a folder's question again).
  let moving = false;

  async function moveVolume(offset, toLast = false) {
    if (moving) return;
    moving = true;
    try {
      await openNeighbour(offset, toLast);
    } finally {
      moving = false;
    }
  }

  async function openNeighbour(offset, toLast) {
    const { anchor } = state;
    if (anchor === null) return;
    let neighbour;
    try {
      const volumes = await api.listVolumes(anchor);
      const position = volumes.indexOf(anchor);
      if (position < 0) return;
      neighbour = volumes[position + offset];
    } catch (error) {
      console.error('巻移動に失敗:', error);
      return;
    }
    if (neighbour === undefined) return;
    const opened = await actions.openPath(neighbour);
    if (opened && toLast) showPage(state.pageCount - 1);
  }

  function reachEnd(direction) {
    if (direction < 0) return;
    if (state.endBehavior === 'loop') showPage(0);
    else moveVolume(1);
  }

  function follow(step) {
    if (step === null) return;
    if (step.previousVolume) moveVolume(-1, true);
    else if (step.end !== undefined) reachEnd(step.end);
    else showPage(step.page);
  }

  const stepPage = (direction) => follow(pageStep(state, direction));
  const stepView = (direction) => follow(viewStep(state, direction));

  function goToPage(index) {
    if (state.pageCount === 0) return;
    showPage(Math.min(state.pageCount - 1, Math.max(0, index)));
  }

  // A new book's pages, before the opener tells that it opened; nothing is
  // saved and nothing dispatched.
  function enterBook(count, index) {
    state.pageCount = count;
    state.pageIndex = index;
  }

  // The page where reading resumes, which is saved already.
  const resumeAt = (index) => showPage(index, { save: false });

  // A new count (a text book's pagination) and the page that holds the
  // reader's place in it, by default the same page; the page stays within the
  // count, and a page moved to keep the place is saved.
  function setPageCount(count, index = state.pageIndex) {
    const moved = index !== state.pageIndex;
    state.pageCount = count;
    state.pageIndex = Math.min(count - 1, Math.max(0, index));
    if (moved) schedulePositionSave();
  }

  return {
    stepPage,
    stepView,
    goToPage,
    reachEnd,
    moveVolume,
    schedulePositionSave,
    enterBook,
    resumeAt,
    setPageCount,
  };
}
