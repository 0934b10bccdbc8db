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

// The custom budget field's text as megabytes: empty, 0 or not a number
// means the default; below the minimum means the minimum. Values between the
// field's steps are kept.
export function customBudgetMb(fieldText) {
  const value = Number(fieldText);
  const mb = fieldText.trim() === '' || !Number.isFinite(value) || value === 0 ? DEFAULT_CACHE_MB : value;
  return Math.max(MIN_CACHE_MB, mb);
}

export const TEXT_FONT_MIN_REM = 0.7;
export const TEXT_FONT_MAX_REM = 2.4;

// The paged reader's font size after a zoom step, within its limits.
export function scaledFontRem(rem, factor) {
  return Math.min(TEXT_FONT_MAX_REM, Math.max(TEXT_FONT_MIN_REM, rem * factor));
}

export function writePref(storage, key, value) {
  storage.setItem(key, String(value));
}
