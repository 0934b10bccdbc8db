// The page's one script module. It re-exports the shell bridge, through which
// the browser tests reach the program.
import './style.css';
import { start } from './app.js';

export * from './bridge/shell.js';
export { loadPdfjs } from './services/pdf_loader.js';

// The components' functions: the browser tests reach through them the actions
// whose keys and menu items are not under test.
export const hooks = start();
