// The bottom bar: the page counter, the seek bar and the page and volume
// buttons. It shows for a while after an image page is shown and while the
// pointer is near the window's bottom edge, and stays while the pointer is
// over it and while the shelf strip above it is open. A press on the place of
// the hidden bar shows it (its controls take no click until then).
//
// The counter and the seek bar follow every turn of an image or PDF book at
// once, before its page is shown, and take the shown page's figures when it
// is (the pages of a spread).
//
// Hears: bookOpened, pageChanged, pageShown, panelOpened and panelClosed ('shelf'),
// panDragStarted, panDragEnded, the pointer's moves. Dispatches nothing.
// Actions: stepPage, moveVolume, goToPage.

const BAR_SHOWN_MS = 1400;
// A pointer this close to the window's bottom edge reveals the bar.
const BAR_REVEAL_EDGE_PX = 64;

function counterText({ index, count, pagesShown }) {
  return pagesShown === 2 ? `${index + 1}-${index + 2} / ${count}` : `${index + 1} / ${count}`;
}

export function createBottomBar({ state, elements, bus, actions }) {
  const { bar, counter, seek } = elements;
  let barTimer = null;
  let dragging = false;
  let pointerOver = false;

  const held = () => pointerOver || state.shelfOpen;

  // Hides the bar a while from now, unless something holds it then.
  function hideLater() {
    clearTimeout(barTimer);
    barTimer = setTimeout(() => {
      if (!held()) bar.classList.remove('show');
    }, BAR_SHOWN_MS);
  }

  function revealBar() {
    bar.classList.add('show');
    hideLater();
  }

  // A text book's range follows its pagination, shown with its pages.
  bus.on('bookOpened', ({ kind, pageCount }) => {
    seek.disabled = false;
    if (kind === 'text') revealBar();
    else seek.max = String(pageCount - 1);
  });
  bus.on('pageChanged', ({ index }) => {
    if (state.bookKind === 'text') return;
    const pagesShown = state.spreadMode && index + 1 < state.pageCount ? state.pagesShown : 1;
    counter.textContent = counterText({ index, count: state.pageCount, pagesShown });
    seek.value = String(index);
  });
  bus.on('pageShown', (shown) => {
    counter.textContent = counterText(shown);
    seek.max = String(shown.count - 1);
    seek.value = String(shown.index);
    if (shown.kind !== 'text') revealBar();
  });
  bus.on('panelOpened', ({ panel }) => {
    if (panel === 'shelf') revealBar();
  });
  bus.on('panelClosed', ({ panel }) => {
    if (panel === 'shelf') hideLater();
  });
  bus.on('panDragStarted', () => {
    dragging = true;
  });
  bus.on('panDragEnded', () => {
    dragging = false;
  });

  elements.prev.addEventListener('click', () => actions.stepPage(-1));
  elements.next.addEventListener('click', () => actions.stepPage(1));
  elements.prevVol.addEventListener('click', () => actions.moveVolume(-1));
  elements.nextVol.addEventListener('click', () => actions.moveVolume(1));
  seek.addEventListener('input', () => actions.goToPage(Number(seek.value)));
  bar.addEventListener('pointerenter', () => {
    pointerOver = true;
  });
  bar.addEventListener('pointerleave', () => {
    pointerOver = false;
    hideLater();
  });
  bar.addEventListener('pointerdown', revealBar);
  window.addEventListener('mousemove', (event) => {
    if (dragging || state.gridOpen) return;
    if (window.innerHeight - event.clientY <= BAR_REVEAL_EDGE_PX) revealBar();
  });
}
