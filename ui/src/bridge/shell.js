// The page's bridge to the program: commands under /ipc/ and the shell's own
// facilities under /shell/, over the same paths whether the page came from the
// desktop program (app://) or from the command host (http://127.0.0.1).

const EXTERNAL_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

// Byte replies come as an ArrayBuffer, or as a Blob when `bytesAs` is 'blob'.
async function post(path, body, { signal, bytesAs = 'arrayBuffer' } = {}) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body,
    signal,
  });
  const type = response.headers.get('Content-Type') || '';
  if (!response.ok) {
    throw await response.text();
  }
  if (type.startsWith('application/octet-stream')) {
    return bytesAs === 'blob' ? response.blob() : response.arrayBuffer();
  }
  return response.json();
}

// Runs the core's command `name` with the object of named arguments; resolves to
// the JSON value or the reply's bytes, rejects with the core's message string.
// Options: an aborted `signal` drops the request; `bytesAs: 'blob'` gives the
// bytes as a Blob, which the browser keeps out of the script's heap and can
// load into an image without copying them twice as an ArrayBuffer would be.
export function invoke(name, args = {}, options = {}) {
  return post(`/ipc/${encodeURIComponent(name)}`, JSON.stringify(args), options);
}

function shell(facility, args = {}) {
  return post(`/shell/${facility}`, JSON.stringify(args));
}

export function setTitle(title) {
  return shell('set_title', { title });
}

// Resolves to the chosen file's path, or null when the dialog was cancelled.
// `filters` is a list of {name, extensions}, extensions without the dot.
export function openFileDialog(filters = []) {
  return shell('open_file', { filters });
}

// Resolves to the chosen folder's path, or null when the dialog was cancelled.
export function openFolderDialog() {
  return shell('open_folder');
}

// A yes/no question; resolves to true when yes was chosen.
export function ask(message, { title = 'Korvelanth', kind = 'info' } = {}) {
  return shell('ask', { message, title, kind });
}

// What alert(text) and confirm(text) show: no argument shows nothing.
function dialogText(text) {
  return text === undefined ? '' : String(text);
}

// A message dialog; resolves once it is shown, not when it closes.
export function message(text, { title = 'Korvelanth' } = {}) {
  return shell('message', { message: dialogText(text), title });
}

export function getVersion() {
  return shell('version');
}

const DRAG_EVENT_TYPES = new Set(['enter', 'over', 'drop', 'leave']);
const MOUSE_EVENT_TYPES = new Set(['mousedown', 'mouseup', 'wheel']);
// Each {types, failureLabel, listener}.
const subscriptions = new Set();
let polling = false;

async function pollShellEvents() {
  while (subscriptions.size > 0) {
    let events;
    try {
      events = await shell('events');
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      continue;
    }
    // Anything but a list of events is passed over; ending the poll here
    // would stop every later drop and side button.
    if (!Array.isArray(events)) continue;
    for (const event of events) {
      if (event === null || typeof event !== 'object') continue;
      for (const { types, failureLabel, listener } of [...subscriptions]) {
        if (!types.has(event.type)) continue;
        // One failing listener must neither starve the others nor end the poll.
        try {
          listener(event);
        } catch (error) {
          console.error(failureLabel, error);
        }
      }
    }
  }
  polling = false;
}

// Calls `listener` with each shell event whose type is in `types`; a failure
// is logged under `failureLabel`. Returns a function that ends it.
function onShellEvent(types, failureLabel, listener) {
  const subscription = { types, failureLabel, listener };
  subscriptions.add(subscription);
  if (!polling) {
    polling = true;
    pollShellEvents();
  }
  return () => subscriptions.delete(subscription);
}

// Calls `listener` with each drag-and-drop event of the window:
// {type: 'enter', paths, position}, {type: 'over', position},
// {type: 'drop', paths, position} or {type: 'leave'}; position is {x, y} in
// page pixels. Returns a function that ends the subscription.
export function onDragDropEvent(listener) {
  return onShellEvent(DRAG_EVENT_TYPES, 'ドラッグ&ドロップの処理に失敗:', listener);
}

// A web view that keeps the mouse's side buttons from the page (and the wheel
// turned while one is held) hands them to the shell, which sends them back as
// events; they become the DOM events a browser gives, dispatched at the
// element under the pointer, so the page's input has one path.
function replayMouseEvent(event) {
  const { x, y } = event.position;
  const init = {
    bubbles: true,
    cancelable: true,
    composed: true,
    view: window,
    clientX: x,
    clientY: y,
    buttons: event.buttons,
    ctrlKey: event.ctrlKey,
  };
  const domEvent =
    event.type === 'wheel'
      ? new WheelEvent('wheel', {
          ...init,
          deltaX: event.deltaX,
          deltaY: event.deltaY,
          deltaMode: WheelEvent.DOM_DELTA_LINE,
        })
      : new MouseEvent(event.type, { ...init, button: event.button });
  (document.elementFromPoint(x, y) ?? document.documentElement).dispatchEvent(domEvent);
}

// Links of the schemes the system handles open outside the program when they
// ask for a new window (target "_blank", or Ctrl/Shift held).
function interceptExternalLinks(event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
    return;
  }
  const anchor = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
  if (!anchor || !anchor.href) {
    return;
  }
  if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) {
    return;
  }
  let url;
  try {
    url = new URL(anchor.href);
  } catch {
    return;
  }
  if (!EXTERNAL_SCHEMES.has(url.protocol)) {
    return;
  }
  event.preventDefault();
  shell('open_url', { url: url.href }).catch(() => {});
}

// Installs the link opener and the replay of the shell's mouse events, and
// makes the page's alert the shell's message dialog, which does not block the
// page, and confirm the yes/no question, which so returns a promise. Called
// once by the wiring module.
export function install() {
  window.addEventListener('click', interceptExternalLinks);
  onShellEvent(MOUSE_EVENT_TYPES, 'マウス操作の処理に失敗:', replayMouseEvent);
  window.alert = (text) => {
    message(text).catch(() => {});
  };
  window.confirm = (text) => ask(dialogText(text));
}
