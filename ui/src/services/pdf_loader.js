// pdf.js is loaded on first use: its main module and the path of its worker
// module arrive as two separate imports.
let loading = null;

// Resolves to the pdf.js module with its worker source set.
export function loadPdfjs() {
  if (!loading) {
    loading = Promise.all([import('pdfjs-dist/build/pdf.min.mjs'), import('./pdf_worker_path.js')])
      .then(([pdfjs, worker]) => {
        pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
        return pdfjs;
      })
      .catch((error) => {
        loading = null;
        throw error;
      });
  }
  return loading;
}
