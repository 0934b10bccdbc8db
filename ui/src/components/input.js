// Keys, mouse and wheel. The bottom bar shows for a while after each reveal.
const BAR_SHOWN_MS = 1400;

export function createInput({ elements }) {
  let barTimer = null;
  return {
    revealBar() {
      elements.bar.classList.add('show');
      clearTimeout(barTimer);
      barTimer = setTimeout(() => elements.bar.classList.remove('show'), BAR_SHOWN_MS);
    },
  };
}
