// The page's one script module. It re-exports the shell bridge, through which
// the browser tests reach the program.
import './style.css';
import { getVersion } from './shell.js';

export * from './shell.js';
export { loadPdfjs } from './pdf_loader.js';

const versionLine = document.getElementById('about-version');
getVersion()
  .then((version) => {
    versionLine.textContent = `バージョン ${version}`;
  })
  .catch((error) => console.error('バージョン取得に失敗:', error));
