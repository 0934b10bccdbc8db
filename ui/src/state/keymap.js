// Rebindable keys: the default map, its stored form in local storage, labels
// and matching. Pure apart from the storage passed in.

export const KEYMAP_STORAGE_KEY = 'keymap';

// In keymap order: the order of the help page, the key assignment page and
// the last step of key handling.
export const defaultKeymap = Object.freeze({
  prev: { key: 'ArrowLeft' },
  next: { key: 'ArrowRight' },
  home: { key: 'Home' },
  end: { key: 'End' },
  toggleSpread: { key: 'd' },
  toggleBind: { key: 'r' },
  zoomIn: { key: '+' },
  zoomOut: { key: '-' },
  zoomReset: { key: '0' },
  toggleGrid: { key: 'a' },
  toggleBookmark: { key: 'b' },
  bookmarksList: { key: 'b', ctrl: true },
  openFile: { key: 'o', ctrl: true },
  toggleHelp: { key: 'h' },
});

export const ACTION_IDS = Object.freeze(Object.keys(defaultKeymap));

export const ACTION_LABELS = Object.freeze({
  prev: '1ページ前',
  next: '1ページ次',
  home: '先頭ページへ',
  end: '末尾ページへ',
  toggleSpread: '見開き切替',
  toggleBind: '綴じ方向切替',
  zoomIn: 'ズームイン',
  zoomOut: 'ズームアウト',
  zoomReset: 'ズームリセット',
  toggleGrid: 'サムネイル一覧',
  toggleBookmark: 'しおり登録・解除',
  bookmarksList: 'しおり一覧',
  openFile: 'ファイルを開く',
  toggleHelp: 'この説明書',
});

export function copyDefaultKeymap() {
  const copy = {};
  for (const id of ACTION_IDS) copy[id] = { ...defaultKeymap[id] };
  return copy;
}

function parseOrNull(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// A stored entry replaces the default whole, so a stored unbound entry (empty
// key) stays unbound; unknown ids and unparsable text are ignored.
export function loadKeymap(storage) {
  const keymap = copyDefaultKeymap();
  const stored = parseOrNull(storage.getItem(KEYMAP_STORAGE_KEY));
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return keymap;
  for (const id of ACTION_IDS) {
    const entry = Object.hasOwn(stored, id) ? stored[id] : undefined;
    if (entry !== null && typeof entry === 'object' && typeof entry.key === 'string') {
      keymap[id] = { ...entry };
    }
  }
  return keymap;
}

export function storeKeymap(storage, keymap) {
  storage.setItem(KEYMAP_STORAGE_KEY, JSON.stringify(keymap));
}

const ARROW_LABELS = { ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓' };

export function keyLabel(binding) {
  if (!binding || !binding.key) return '未設定';
  const { key } = binding;
  let name = key;
  if (Object.hasOwn(ARROW_LABELS, key)) name = ARROW_LABELS[key];
  else if (key === ' ') name = 'Space';
  else if ([...key].length === 1) name = key.toUpperCase();
  return binding.ctrl ? `Ctrl+${name}` : name;
}

// Shift, Alt and Meta are not compared, so a letter matches with Shift held
// or Caps Lock on; "+" also matches "=" for keyboards where "+" needs Shift.
export function matchesBinding(event, binding) {
  if (!binding || !binding.key) return false;
  if (Boolean(event.ctrlKey) !== Boolean(binding.ctrl)) return false;
  const key = String(event.key);
  if (key.toLowerCase() === binding.key.toLowerCase()) return true;
  return binding.key === '+' && key === '=';
}

// Binds `action` and unbinds every other action holding the same key with the
// same Ctrl state; returns the new keymap, which the caller stores.
export function assignKey(keymap, action, binding) {
  const next = {};
  const ctrl = Boolean(binding.ctrl);
  const key = binding.key.toLowerCase();
  for (const id of ACTION_IDS) {
    const current = keymap[id] ?? { key: '' };
    const clashes =
      id !== action && current.key !== '' && current.key.toLowerCase() === key && Boolean(current.ctrl) === ctrl;
    next[id] = clashes ? { key: '' } : { ...current };
  }
  next[action] = { key: binding.key, ctrl };
  return next;
}
