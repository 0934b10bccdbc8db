// Page geometry: element sizes from natural sizes, the viewer and the display
// settings. Pure: the viewer size comes in as numbers.

export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 8;
// Below this excess a page counts as fitting; rounding must not make it pannable.
const PAN_SLACK = 0.5;

function viewerSize(viewer) {
  return { W: viewer.width || 1, H: viewer.height || 1 };
}

function isRotated(rotation) {
  return rotation % 180 !== 0;
}

function atLeastOne(value) {
  return Math.max(1, Math.round(value));
}

// The element size of a single page ({width, height}, unrotated orientation)
// and its on-screen extents ({displayWidth, displayHeight}).
export function fitSingle(w, h, viewer, { rotation, fitMode, zoom }) {
  const { W, H } = viewerSize(viewer);
  const rotated = isRotated(rotation);
  const [ws, hs] = rotated ? [h, w] : [w, h];
  let sw;
  let sh;
  if (fitMode === 'width') {
    sw = W;
    sh = (hs * W) / ws;
  } else if (fitMode === 'height') {
    sh = H;
    sw = (ws * H) / hs;
  } else if (fitMode === 'original') {
    sw = ws;
    sh = hs;
  } else {
    const s = Math.min(W / ws, H / hs);
    sw = ws * s;
    sh = hs * s;
  }
  sw *= zoom;
  sh *= zoom;
  const width = atLeastOne(rotated ? sh : sw);
  const height = atLeastOne(rotated ? sw : sh);
  return rotated
    ? { width, height, displayWidth: height, displayHeight: width }
    : { width, height, displayWidth: width, displayHeight: height };
}

// The two pages of a spread, each as {boxWidth, boxHeight} (its on-screen box)
// and {width, height} (the image element, unrotated), plus the pair's extents.
// The widths are rounded as a pair so that no seam opens between the pages.
export function fitSpread(left, right, viewer, { rotation, fitMode, zoom }) {
  const { W, H } = viewerSize(viewer);
  const rotated = isRotated(rotation);
  const onScreen = (d) => (rotated ? [d.h, d.w] : [d.w, d.h]);
  const [lw, lh] = onScreen(left);
  const [rw, rh] = onScreen(right);
  const aL = lw / lh;
  const aR = rw / rh;
  let hL;
  let hR;
  if (fitMode === 'original') {
    hL = lh;
    hR = rh;
  } else {
    let common;
    if (fitMode === 'width') common = W / (aL + aR);
    else if (fitMode === 'height') common = H;
    else common = Math.min(H, W / (aL + aR));
    hL = common;
    hR = common;
  }
  const xL = hL * aL * zoom;
  const xR = hR * aR * zoom;
  const leftWidth = atLeastOne(xL);
  const rightWidth = Math.max(1, Math.round(xL + xR) - Math.round(xL));
  const box = (boxWidth, boxHeight) => ({
    boxWidth,
    boxHeight,
    width: rotated ? boxHeight : boxWidth,
    height: rotated ? boxWidth : boxHeight,
  });
  const l = box(leftWidth, atLeastOne(hL * zoom));
  const r = box(rightWidth, atLeastOne(hR * zoom));
  return {
    left: l,
    right: r,
    displayWidth: l.boxWidth + r.boxWidth,
    displayHeight: Math.max(l.boxHeight, r.boxHeight),
  };
}

// Whether a page of dimensions {w, h, animated} may stand in a spread: a
// landscape or animated page is shown alone.
export function pairable(dims) {
  return dims.w <= dims.h && !dims.animated;
}

// The part of a page's dimensions {w, h} that it takes on screen in device
// pixels as `settings` (zoom included) fit it into `viewer`: alone, or in a
// spread beside a page of dimensions `partner`. At most all of it, and all
// of it while the viewer has no size yet; a pixel ratio below 1 asks for no
// less than a pixel per CSS pixel.
export function shownFraction(page, partner, viewer, settings, pixelRatio) {
  if (!viewer.width || !viewer.height) return 1;
  const width = partner
    ? fitSpread(page, partner, viewer, settings).left.width
    : fitSingle(page.w, page.h, viewer, settings).width;
  return Math.min(1, (width / page.w) * Math.max(1, pixelRatio));
}

// A drawing made at the fraction `drawn` of a page's dimensions serves a view
// that needs `needed` of them while it is neither visibly softer than the
// screen nor much larger: within 5 % below and 10 % above.
export function drawingServes(drawn, needed) {
  return drawn >= needed * 0.95 && drawn <= needed * 1.1;
}

export function clampZoom(value) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, value));
}

// The pan after zooming from `oldZoom` to `newZoom` about the point (px, py)
// of a viewer whose centre is (cx, cy): the point stays where it is.
export function panAfterZoom({ px, py, cx, cy, panX, panY, oldZoom, newZoom }) {
  const r = newZoom / oldZoom;
  return {
    panX: (px - cx) * (1 - r) + panX * r,
    panY: (py - cy) * (1 - r) + panY * r,
  };
}

export function canPan(display, viewer) {
  return (
    display.width > viewer.width + PAN_SLACK || display.height > viewer.height + PAN_SLACK
  );
}

export function panLimits(display, viewer) {
  return {
    maxX: Math.max(0, (display.width - viewer.width) / 2),
    maxY: Math.max(0, (display.height - viewer.height) / 2),
  };
}

export function clampPan(pan, limits) {
  // Adding 0 turns -0 into 0, which keeps the written transforms stable.
  const clamp = (v, m) => Math.min(m, Math.max(-m, v)) + 0;
  return { panX: clamp(pan.panX, limits.maxX), panY: clamp(pan.panY, limits.maxY) };
}

// A drag that moved further than this swallows the click that ends it.
export const DRAG_CLICK_SLOP = 2;

export function dragMovedBeyondSlop(start, end) {
  return Math.abs(end.x - start.x) > DRAG_CLICK_SLOP || Math.abs(end.y - start.y) > DRAG_CLICK_SLOP;
}
