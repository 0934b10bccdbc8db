// The page's one script module. It re-exports the shell bridge and the pdf.js
// loader, through which the browser tests reach the program.
import './style.css';
import { start } from './app.js';

export * from './bridge/shell.js';
export { loadPdfjs } from './services/pdf_document.js';

start();
