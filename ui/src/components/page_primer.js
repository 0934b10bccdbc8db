// Draws a page decoded ahead once at the size it will be shown at, before it
// counts as ready. Chromium keeps a page scaled to the size it is drawn at
// apart from its decode at full size; made at the turn, that scaling put the
// new page on screen a frame later than a page that was ready to paint. The
// page is drawn through the primer's one all but transparent pixel, which
// costs the drawing next to nothing, and taken off once that frame has been
// drawn; the engine keeps the scaled copy for the turn.
//
// Hears: pageChanged (a page drawn for a turn not taken is taken off at once,
// before the new page needs the engine).
import { fitSingle } from '../geometry/fit.js';

// The engine has drawn a frame once two more have been committed after it.
const PRIMING_FRAMES = 3;

function afterFrames(count, run) {
  requestAnimationFrame(() => (count > 1 ? afterFrames(count - 1, run) : run()));
}

export function createPagePrimer({ state, elements, bus }) {
  const { viewer, pagePrimer: primer } = elements;

  function takeOff() {
    primer.replaceChildren();
  }

  // Resolves to `image` once it has been drawn at the size a page of
  // dimensions `dims` {w, h} is shown at (null: its own size). Spread pages
  // are shown from their sources at once, so they are not drawn ahead.
  function prime(image, dims = null) {
    if (state.spreadMode || state.bookKind === 'text') return Promise.resolve(image);
    const box = { width: viewer.clientWidth, height: viewer.clientHeight };
    const settings = { rotation: state.rotation, fitMode: state.fitMode, zoom: state.zoom };
    const { w, h } = dims ?? { w: image.naturalWidth, h: image.naturalHeight };
    const fit = fitSingle(w, h, box, settings);
    // Unturned: a turned page is scaled by the same factors.
    image.style.cssText = `width: ${fit.width}px; height: ${fit.height}px`;
    primer.replaceChildren(image);
    return new Promise((resolve) => {
      afterFrames(PRIMING_FRAMES, () => {
        if (image.parentElement === primer) image.remove();
        resolve(image);
      });
    });
  }

  bus.on('pageChanged', takeOff);
  return { prime };
}
