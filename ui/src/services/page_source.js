// Where page images, dimensions and thumbnails of the open book come from:
// the core for archives and folders, the PDF document for a PDF book. A text
// book has no page images; its records show a cover drawn here.
import * as api from '../bridge/api.js';
import { CoreError } from '../bridge/errors.js';
import { base64OfBlob, base64OfBytes } from './blob_base64.js';
import { baseName, extensionOf } from './paths.js';
import { textCoverBlob } from './text_cover.js';

export function createPageSource({ state, pdf }) {
  const isPdf = () => state.bookKind === 'pdf';
  const isText = () => state.bookKind === 'text';
  return {
    // Without a media type: the web view recognises the format from the
    // bytes. A Blob made of a Blob refers to its bytes; nothing is copied.
    // A PDF page is drawn at the part of its dimensions that
    // `fractionOf(dims)` gives and handed to `drawn` as its canvas once drawn.
    async pageBlob(index, drawn = undefined, fractionOf = undefined) {
      if (isPdf()) return pdf.pageBlob(index, drawn, fractionOf);
      return new Blob([await api.getPage(index)]);
    },
    // Whether pages are drawn for the view (a PDF's) rather than shown from
    // their own images.
    drawsToSize: isPdf,
    async pageDims(index) {
      if (isPdf()) return pdf.pageDims(index);
      const [w, h, animated] = await api.getPageDims(index);
      return { w, h, animated };
    },
    // Whether the open book's pages have thumbnails (a text book's have none).
    hasThumbnails: () => !isText(),
    // A PDF page's is drawn to fit `box` {width, height} in device pixels when
    // one is given; the core's have a size of their own.
    async thumbnailBlob(index, box = undefined) {
      if (isText()) throw new CoreError('テキストの本にはサムネイルがありません');
      if (isPdf()) return pdf.thumbnailBlob(index, box);
      return new Blob([await api.getThumbnail(index)]);
    },
    // The same thumbnail as a data: URL. An image loads it in the page
    // itself, where an object URL is read back from the browser's blob
    // store: for the small thumbnails of the grid that round trip took longer
    // than the Base64 text costs to make.
    async thumbnailDataUrl(index, box = undefined) {
      if (isText()) throw new CoreError('テキストの本にはサムネイルがありません');
      const base64 = isPdf()
        ? await base64OfBlob(await pdf.thumbnailBlob(index, box))
        : base64OfBytes(new Uint8Array(await api.getThumbnail(index, 'arrayBuffer')));
      return `data:image/jpeg;base64,${base64}`;
    },
    // The Base64 JPEG a shelf item or bookmark of page `index` keeps, made
    // here for the books whose pages the core cannot read (PDF and text), or
    // null: the core then takes the page's thumbnail itself.
    async recordThumbnail(index) {
      if (isPdf()) return base64OfBlob(await pdf.thumbnailBlob(index));
      if (isText()) {
        const { anchor } = state;
        return base64OfBlob(await textCoverBlob(baseName(anchor), extensionOf(anchor)));
      }
      return null;
    },
  };
}
