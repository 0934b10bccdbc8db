// The navigator minimap's arithmetic: which pages it shows, the size of its
// box and where the visible rectangle lies in it.

export const NAVIGATOR_BOX = 270;

// The pages of the shown view in screen order and the key that names the
// minimap built from them.
export function navigatorView({ openGeneration, pageIndex, pagesShown, spreadMode, bindMode }) {
  if (spreadMode && pagesShown === 2) {
    const pages = bindMode === 'rtl' ? [pageIndex + 1, pageIndex] : [pageIndex, pageIndex + 1];
    return { pages, key: `${openGeneration}:spread:${pages[0]}-${pages[1]}` };
  }
  return { pages: [pageIndex], key: `${openGeneration}:single:${pageIndex}` };
}

// The canvas that takes the pages side by side at the tallest page's height.
export function minimapCanvasLayout(sizes) {
  const height = Math.max(1, ...sizes.map((s) => s.height));
  let x = 0;
  const places = sizes.map((s) => {
    const width = (s.width * height) / s.height;
    const place = { x, width, height };
    x += width;
    return place;
  });
  return { width: Math.max(1, Math.round(x)), height: Math.round(height), places };
}

// The box keeps the canvas's aspect within NAVIGATOR_BOX × NAVIGATOR_BOX.
export function navigatorBoxSize(canvasWidth, canvasHeight) {
  let aspect = canvasWidth / canvasHeight;
  if (!Number.isFinite(aspect) || aspect === 0) aspect = 1;
  if (aspect >= 1) return { width: NAVIGATOR_BOX, height: NAVIGATOR_BOX / aspect };
  return { width: NAVIGATOR_BOX * aspect, height: NAVIGATOR_BOX };
}

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

// The visible part of the displayed page as a rectangle in the box, or null
// when a size is still 0.
export function navigatorRect({ display, viewer, pan, box }) {
  if (!box.width || !box.height || !display.width || !display.height) return null;
  const x0 = clamp((display.width - viewer.width) / 2 - pan.x, 0, display.width);
  const y0 = clamp((display.height - viewer.height) / 2 - pan.y, 0, display.height);
  return {
    left: (x0 / display.width) * box.width,
    top: (y0 / display.height) * box.height,
    width: (Math.min(viewer.width, display.width) / display.width) * box.width,
    height: (Math.min(viewer.height, display.height) / display.height) * box.height,
  };
}

// The pan that brings the pressed point of the box to the view's centre.
export function panForNavigatorPoint({ x, y, box, display }) {
  const fx = clamp(x - box.left, 0, box.width) / box.width;
  const fy = clamp(y - box.top, 0, box.height) / box.height;
  return {
    panX: display.width / 2 - fx * display.width,
    panY: display.height / 2 - fy * display.height,
  };
}
