// Preferences in local storage. Every value is a string; reading turns each
// into the state's own type with the fallbacks below.

export const MB = 1048576;
const MIN_CACHE_MB = 64;
const DEFAULT_CACHE_MB = 512;

function numberOr(text, fallback) {
  const value = Number(text);
  return text !== null && Number.isFinite(value) && value !== 0 ? value : fallback;
}

// The display, text and cache preferences as state values. The keymap and the
// tree sort are read by their own components.
export function readPrefs(storage) {
  const cacheMb = Number(storage.getItem('cacheMb'));
  return {
    rotation: numberOr(storage.getItem('rotation'), 0),
    fitMode: storage.getItem('fitMode') ?? 'contain',
    bindMode: storage.getItem('bindMode') ?? 'rtl',
    spreadMode: storage.getItem('spreadMode') === 'true',
    textFontRem: numberOr(storage.getItem('textFontRem'), 1),
    cacheBudget:
      (storage.getItem('cacheMb') !== null && cacheMb >= MIN_CACHE_MB ? cacheMb : DEFAULT_CACHE_MB) *
      MB,
  };
}

export function writePref(storage, key, value) {
  storage.setItem(key, String(value));
}
