import { describe, expect, it } from 'vitest';
import { baseName, extensionOf, FILE_DIALOG_FILTERS, openerKind } from '../src/services/paths.js';
import { readPrefs } from '../src/state/prefs.js';

describe('paths', () => {
  it.each([
    ['/books/a.CBZ', 'cbz', 'archive'],
    ['C:\\books\\b.7z', '7z', 'archive'],
    ['/books/c.pdf', 'pdf', 'pdf'],
    ['/notes/d.md', 'md', 'text'],
    ['/notes/e.TXT', 'txt', 'text'],
    ['C:\\books.old\\vol', 'old\\vol', 'folder'],
    ['/books/vol', '', 'folder'],
    ['/books/page.jpg', 'jpg', 'folder'],
    ['/books/file.epub', 'epub', 'folder'],
  ])('%s has extension "%s" and opens as %s', (path, ext, kind) => {
    expect(extensionOf(path)).toBe(ext);
    expect(openerKind(path)).toBe(kind);
  });

  it.each([
    ['/books/一巻.cbz', '一巻.cbz'],
    ['C:\\books\\vol 2', 'vol 2'],
    ['C:\\', ''],
    ['/books/', ''],
    ['mixed/sep\\name.zip', 'name.zip'],
  ])('base name of %s is "%s"', (path, name) => {
    expect(baseName(path)).toBe(name);
  });

  it('offers one filter with archives, images, pdf and texts in that order', () => {
    expect(FILE_DIALOG_FILTERS).toEqual([
      {
        name: 'アーカイブ・画像・PDF・テキスト',
        extensions: 'zip cbz rar cbr 7z cb7 jpg jpeg png webp gif avif bmp pdf txt md'.split(' '),
      },
    ]);
  });
});

function storage(values) {
  return { getItem: (key) => (key in values ? values[key] : null) };
}

describe('readPrefs', () => {
  it('falls back to the defaults when nothing is stored', () => {
    expect(readPrefs(storage({}))).toEqual({
      rotation: 0,
      fitMode: 'contain',
      bindMode: 'rtl',
      spreadMode: false,
      textFontRem: 1,
      cacheBudget: 512 * 1048576,
    });
  });

  it.each([
    [{ rotation: '90' }, 'rotation', 90],
    [{ rotation: 'x' }, 'rotation', 0],
    [{ textFontRem: '0' }, 'textFontRem', 1],
    [{ textFontRem: '3.5' }, 'textFontRem', 3.5],
    [{ spreadMode: 'true' }, 'spreadMode', true],
    [{ spreadMode: 'yes' }, 'spreadMode', false],
    [{ fitMode: 'odd' }, 'fitMode', 'odd'],
    [{ bindMode: 'ltr' }, 'bindMode', 'ltr'],
    [{ cacheMb: '64' }, 'cacheBudget', 64 * 1048576],
    [{ cacheMb: '63' }, 'cacheBudget', 512 * 1048576],
    [{ cacheMb: 'lots' }, 'cacheBudget', 512 * 1048576],
  ])('%o gives %s = %o', (stored, key, value) => {
    expect(readPrefs(storage(stored))[key]).toEqual(value);
  });
});
