// Where page images, dimensions and thumbnails of the open book come from:
// the core for archives and folders, the PDF document for a PDF book.
import * as api from '../bridge/api.js';

export function createPageSource({ state, pdf }) {
  const isPdf = () => state.bookKind === 'pdf';
  return {
    // Without a media type: the web view recognises the format from the bytes.
    async pageBlob(index) {
      if (isPdf()) return pdf.pageBlob(index);
      return new Blob([await api.getPage(index)]);
    },
    async pageDims(index) {
      if (isPdf()) return pdf.pageDims(index);
      const [w, h, animated] = await api.getPageDims(index);
      return { w, h, animated };
    },
    async thumbnailBlob(index) {
      if (isPdf()) return pdf.thumbnailBlob(index);
      return new Blob([await api.getThumbnail(index)]);
    },
  };
}
