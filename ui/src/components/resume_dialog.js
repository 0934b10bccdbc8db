// The start-up offer to go on with the book read last: continue at its saved
// page, start it from the first page, or choose another file. "Continue" has
// the focus when the offer shows, so Enter takes it.
//
// Hears: resumeOffered, openStarted (hides the offer). Dispatches nothing.
// Actions: openPath, openFileDialog. Does the action answerResume.
import { baseName } from '../services/paths.js';

export function createResumeDialog({ state, elements, bus, actions }) {
  const { resumeDialog, resumeName, resumePage } = elements;
  let offered = null;

  const hide = () => {
    state.resumeOpen = false;
    resumeDialog.classList.add('hidden');
  };
  const choices = {
    continue: () => actions.openPath(offered),
    restart: () => actions.openPath(offered, { reset: true }),
    cancel: () => actions.openFileDialog(),
  };

  function answerResume(choice) {
    hide();
    choices[choice]();
  }

  const buttons = [
    [elements.resumeContinue, 'continue'],
    [elements.resumeRestart, 'restart'],
    [elements.resumeCancel, 'cancel'],
  ];
  for (const [button, choice] of buttons) {
    button.addEventListener('click', () => answerResume(choice));
  }
  // A press on the box or the backdrop leaves the focus on its button.
  resumeDialog.addEventListener('mousedown', (event) => {
    if (!buttons.some(([button]) => button === event.target)) event.preventDefault();
  });

  bus.on('resumeOffered', ({ path, page }) => {
    offered = path;
    resumeName.textContent = baseName(path);
    resumePage.textContent = String(page + 1);
    state.resumeOpen = true;
    resumeDialog.classList.remove('hidden');
    elements.resumeContinue.focus();
  });
  bus.on('openStarted', hide);

  return { answerResume };
}
