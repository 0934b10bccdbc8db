// The bundler copies the pdf.js worker module as an asset; this module's default
// export is the path it is served from.
export { default } from 'pdfjs-dist/build/pdf.worker.min.mjs';
