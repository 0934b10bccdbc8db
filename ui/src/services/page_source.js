// Where page images, dimensions and thumbnails of the open book come from:
// the core for archives and folders, pdf.js for a PDF book.
import * as api from '../bridge/api.js';
import { pdfPageDims, renderPdfPage } from './pdf_pages.js';

// A core that cannot report dimensions yet answers with this; the page's
// decoded image stands in for it then.
const NOT_AVAILABLE = /is not available yet$/;

// `imageDims(index)` resolves to the dimensions of the decoded page image.
export function createPageSource(state, imageDims) {
  const isPdf = () => state.bookKind === 'pdf';
  return {
    // Without a media type: the web view recognises the format from the bytes.
    async pageBlob(index) {
      if (isPdf()) return renderPdfPage(state.pdfDocument, index);
      return new Blob([await api.getPage(index)]);
    },
    async pageDims(index) {
      if (isPdf()) return pdfPageDims(state.pdfDocument, index);
      try {
        const [w, h, animated] = await api.getPageDims(index);
        return { w, h, animated };
      } catch (error) {
        if (NOT_AVAILABLE.test(error.message)) return imageDims(index);
        throw error;
      }
    },
    async thumbnailBlob(index) {
      if (isPdf()) return renderPdfPage(state.pdfDocument, index);
      return new Blob([await api.getThumbnail(index)]);
    },
  };
}
