// The navigator minimap of a zoomed page or one larger than the viewer: the
// zoom factor on a reset button, a small picture of the shown pages with the
// visible part marked, press or drag on it to move there, and a button that
// hides the panel while it is held.
//
// Hears: viewChanged (visibility, zoom factor, the visible rectangle),
// pageShown (image and PDF books: the picture of the shown pages),
// bookOpened (a text book hides the panel until an image view is laid out).
// Dispatches: panDragEnded (after a press or drag on the minimap, whose click
// turns no page). Actions: panTo, resetZoom, setFitMode.
import {
  minimapCanvasLayout,
  navigatorBoxSize,
  navigatorRect,
  navigatorView,
  panForNavigatorPoint,
} from '../geometry/navigator.js';
import './navigator.css';

const JPEG_QUALITY = 0.85;

// `thumbnails.thumbnailBlob(index)` resolves to a page's thumbnail.
export function createNavigator({ state, bus, actions, thumbnails }) {
  const byId = (id) => document.getElementById(id);
  const panel = byId('navigator-panel');
  const box = byId('navigator');
  const image = byId('nav-thumb');
  const rect = byId('nav-viewport');
  const zoomReset = byId('zoom-reset-btn');
  let navigatorKey = '';
  let couldPan = false;
  let dragging = false;
  // The display as the last viewChanged told it.
  let view = {
    display: { width: 0, height: 0 },
    viewer: { width: 0, height: 0 },
    canPan: false,
    zoom: 1,
    pan: { x: 0, y: 0 },
  };

  const boxHidden = () => box.classList.contains('hidden');

  function updateNavigatorRect() {
    if (boxHidden()) return;
    const place = navigatorRect({
      display: view.display,
      viewer: view.viewer,
      pan: view.pan,
      box: { width: box.clientWidth, height: box.clientHeight },
    });
    if (!place) return;
    rect.style.left = `${place.left}px`;
    rect.style.top = `${place.top}px`;
    rect.style.width = `${place.width}px`;
    rect.style.height = `${place.height}px`;
  }

  function updateNavigator() {
    const exceeds = view.canPan;
    const zoomed = Math.abs(view.zoom - 1) > 0.001;
    panel.classList.toggle('hidden', !(exceeds || zoomed));
    box.classList.toggle('hidden', !exceeds);
    const text = `拡大率をリセット（${Math.round(view.zoom * 100)}%）`;
    if (zoomReset.textContent !== text) zoomReset.textContent = text;
    if (exceeds && !couldPan) rebuildNavigatorImage();
    couldPan = exceeds;
  }

  function encodeJpeg(canvas) {
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
  }

  function showMinimap(blob, key) {
    if (!blob || navigatorKey !== key) return;
    const previous = image.src;
    image.addEventListener(
      'load',
      () => {
        if (previous.startsWith('blob:')) URL.revokeObjectURL(previous);
        updateNavigatorRect();
      },
      { once: true },
    );
    image.src = URL.createObjectURL(blob);
  }

  async function buildMinimap(pages, key) {
    const blobs = await Promise.all(pages.map((page) => thumbnails.thumbnailBlob(page)));
    const bitmaps = await Promise.all(blobs.map((blob) => createImageBitmap(blob)));
    if (navigatorKey !== key) {
      for (const bitmap of bitmaps) bitmap.close();
      return;
    }
    const layout = minimapCanvasLayout(bitmaps);
    const canvas = document.createElement('canvas');
    canvas.width = layout.width;
    canvas.height = layout.height;
    const context = canvas.getContext('2d');
    bitmaps.forEach((bitmap, i) => {
      const place = layout.places[i];
      context.drawImage(bitmap, place.x, 0, place.width, place.height);
      bitmap.close();
    });
    const size = navigatorBoxSize(canvas.width, canvas.height);
    box.style.width = `${size.width}px`;
    box.style.height = `${size.height}px`;
    const encoded = encodeJpeg(canvas).then((blob) => showMinimap(blob, key));
    updateNavigatorRect();
    await encoded;
  }

  // A failed view keeps its key, so it is not tried again until the view changes.
  async function rebuildNavigatorImage() {
    if (state.pageCount === 0 || boxHidden()) return;
    const { pages, key } = navigatorView(state);
    if (key === navigatorKey) return;
    navigatorKey = key;
    try {
      await buildMinimap(pages, key);
    } catch (error) {
      console.error('ナビゲーター用サムネイル取得失敗:', error);
    }
  }

  function panToNavigatorPoint(x, y) {
    const bounds = box.getBoundingClientRect();
    actions.panTo(panForNavigatorPoint({ x, y, box: bounds, display: view.display }));
  }

  box.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    dragging = true;
    panToNavigatorPoint(event.clientX, event.clientY);
  });
  byId('nav-hide-btn').addEventListener('mousedown', (event) => {
    event.preventDefault();
    event.stopPropagation();
    panel.classList.add('peek');
  });
  window.addEventListener('mousemove', (event) => {
    if (dragging) panToNavigatorPoint(event.clientX, event.clientY);
  });
  window.addEventListener('mouseup', () => {
    panel.classList.remove('peek');
    if (!dragging) return;
    dragging = false;
    bus.dispatch('panDragEnded', { swallowClick: true });
  });
  zoomReset.addEventListener('click', (event) => {
    event.stopPropagation();
    actions.resetZoom();
  });
  byId('nav-fit-btn').addEventListener('click', (event) => {
    event.stopPropagation();
    actions.setFitMode('contain');
  });
  bus.on('viewChanged', (detail) => {
    view = detail;
    updateNavigator();
    updateNavigatorRect();
  });
  bus.on('pageShown', ({ kind }) => {
    if (kind !== 'text') rebuildNavigatorImage();
  });
  // The last image's minimap would stand over the text and pan that image.
  bus.on('bookOpened', ({ kind }) => {
    if (kind !== 'text') return;
    panel.classList.add('hidden');
    box.classList.add('hidden');
    couldPan = false;
  });
}
