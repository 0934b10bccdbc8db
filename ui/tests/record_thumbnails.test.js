// The thumbnails the front end hands to the add commands: Base64 of the
// bytes, the title lines of a text book's cover, and which book kinds bring
// their own thumbnail instead of the core's page thumbnail; and the grid's
// thumbnails as data: URLs.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const sent = [];
vi.mock('../src/bridge/shell.js', () => ({
  invoke: (name, args) => {
    sent.push(name);
    return Promise.resolve(new Uint8Array([0xff, 0xd8, 0xff, 0xd9]).buffer);
  },
}));
vi.mock('../src/services/text_cover.js', async (original) => ({
  ...(await original()),
  textCoverBlob: async (title, label) => new Blob([`${title}|${label}`]),
}));
const { base64OfBlob, base64OfBytes } = await import('../src/services/blob_base64.js');
const { coverLines } = await import('../src/services/text_cover.js');
const { createPageSource } = await import('../src/services/page_source.js');

describe('base64OfBytes', () => {
  // Sizes around a padding change and across the chunks of the conversion.
  it.each([0, 1, 2, 3, 4, 0x8000 - 1, 0x8000, 0x8000 * 3 + 7])('matches Buffer for %i bytes', (size) => {
    const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 131 + 7) % 256);
    expect(base64OfBytes(bytes)).toBe(Buffer.from(bytes).toString('base64'));
  });

  it('reads a blob whole', async () => {
    expect(await base64OfBlob(new Blob([new Uint8Array([0xff, 0xd8, 0xff])]))).toBe('/9j/');
  });
});

describe('coverLines', () => {
  // A line fits in four characters.
  const fits = (text) => Array.from(text).length <= 4;
  it.each([
    ['a short title on one line', 'abc', 3, ['abc']],
    ['an empty title', '', 3, []],
    ['a title without blanks broken anywhere', '吾輩は猫である', 3, ['吾輩は猫', 'である']],
    ['exactly the lines allowed', 'abcdefgh', 2, ['abcd', 'efgh']],
    ['a longer title ends in an ellipsis', 'abcdefghij', 2, ['abcd', 'efg…']],
    ['characters outside the BMP stay whole', '𠮷野家𠮷野家', 2, ['𠮷野家𠮷', '野家']],
  ])('%s', (_, title, maxLines, expected) => {
    expect(coverLines(title, fits, maxLines)).toEqual(expected);
  });

  it('puts a character wider than a line on a line of its own', () => {
    expect(coverLines('WWa', (text) => text.length === 1 || !text.includes('W'), 3)).toEqual(['W', 'W', 'a']);
  });
});

describe('the record thumbnail of the open book', () => {
  const pdf = { thumbnailBlob: vi.fn(async () => new Blob([new Uint8Array([1, 2, 3])])) };
  beforeEach(() => {
    sent.length = 0;
    pdf.thumbnailBlob.mockClear();
  });

  it.each([
    ['an archive leaves it to the core', 'archive', '/b/a.cbz', null, true],
    ['a PDF renders its page', 'pdf', '/b/p.pdf', 'AQID', true],
    ['a text book draws its cover', 'text', '/b/物語.md', Buffer.from('物語.md|md').toString('base64'), false],
  ])('%s', async (_, bookKind, anchor, expected, hasThumbnails) => {
    const source = createPageSource({ state: { bookKind, anchor }, pdf });
    expect(await source.recordThumbnail(2)).toBe(expected);
    expect(source.hasThumbnails()).toBe(hasThumbnails);
    expect(pdf.thumbnailBlob.mock.calls).toEqual(bookKind === 'pdf' ? [[2]] : []);
    expect(sent).toEqual([]);
  });

  it('asks the core for no thumbnail of a text page', async () => {
    const source = createPageSource({ state: { bookKind: 'text', anchor: '/b/t.txt' }, pdf });
    await expect(source.thumbnailBlob(0)).rejects.toThrow('テキストの本にはサムネイルがありません');
    await expect(source.thumbnailDataUrl(0)).rejects.toThrow('テキストの本にはサムネイルがありません');
    expect(sent).toEqual([]);
  });

  // The grid's thumbnails: the bytes the core or the PDF gives, whole.
  it.each([
    ['an archive page from the core', 'archive', 'data:image/jpeg;base64,/9j/2Q==', ['get_thumbnail'], []],
    ['a PDF page drawn for the box', 'pdf', 'data:image/jpeg;base64,AQID', [], [[2, { width: 90, height: 90 }]]],
  ])('gives %s as a data: URL', async (_, bookKind, expected, commands, drawn) => {
    const source = createPageSource({ state: { bookKind, anchor: '/b/x' }, pdf });
    expect(await source.thumbnailDataUrl(2, { width: 90, height: 90 })).toBe(expected);
    expect(sent).toEqual(commands);
    expect(pdf.thumbnailBlob.mock.calls).toEqual(drawn);
  });
});
