// The start-up offer to go on with the book read last: continue at its saved
// page, start it from the first page, or choose another file.
//
// Hears: resumeOffered, openStarted (hides the offer). Dispatches nothing.
// Actions: openPath, openFileDialog.
import { baseName } from '../services/paths.js';

export function createResumeDialog({ elements, bus, actions }) {
  const { resumeDialog, resumeName, resumePage } = elements;
  let offered = null;

  const hide = () => resumeDialog.classList.add('hidden');
  const choices = [
    [elements.resumeContinue, () => actions.openPath(offered)],
    [elements.resumeRestart, () => actions.openPath(offered, { reset: true })],
    [elements.resumeCancel, () => actions.openFileDialog()],
  ];
  for (const [button, choose] of choices) {
    button.addEventListener('click', () => {
      hide();
      choose();
    });
  }

  bus.on('resumeOffered', ({ path, page }) => {
    offered = path;
    resumeName.textContent = baseName(path);
    resumePage.textContent = String(page + 1);
    resumeDialog.classList.remove('hidden');
  });
  bus.on('openStarted', hide);
}
