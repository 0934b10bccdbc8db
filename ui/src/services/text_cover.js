// The cover of a text book that its shelf item and bookmarks show: the title
// on a plain card, drawn inside the same 360 × 360 box as page thumbnails and
// encoded as JPEG like them.
import { CoreError } from '../bridge/errors.js';

const WIDTH = 256;
const HEIGHT = 360;
const MARGIN = 24;
const TITLE_PX = 34;
const LINE_PX = 44;
const MAX_LINES = 5;
const JPEG_QUALITY = 0.8;

// The title broken into at most `maxLines` lines, each of which `fits`; a
// title that needs more ends its last line with an ellipsis. Titles are often
// Japanese, without blanks, so lines break between any two characters.
export function coverLines(title, fits, maxLines) {
  const lines = [];
  let line = '';
  for (const character of Array.from(title)) {
    if (line === '' || fits(line + character)) {
      line += character;
      continue;
    }
    if (lines.length === maxLines - 1) {
      let last = Array.from(line);
      while (last.length > 0 && !fits(`${last.join('')}…`)) last = last.slice(0, -1);
      lines.push(`${last.join('')}…`);
      return lines;
    }
    lines.push(line);
    line = character;
  }
  if (line !== '') lines.push(line);
  return lines;
}

// `title` is the book's file name, `label` what it is (its extension).
export async function textCoverBlob(title, label) {
  const canvas = document.createElement('canvas');
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  const context = canvas.getContext('2d');
  context.fillStyle = '#f4efe3';
  context.fillRect(0, 0, WIDTH, HEIGHT);
  context.fillStyle = '#3a4a6b';
  context.fillRect(0, 0, WIDTH, 8);
  context.fillRect(0, HEIGHT - 8, WIDTH, 8);

  context.fillStyle = '#222';
  context.font = `bold ${TITLE_PX}px sans-serif`;
  context.textBaseline = 'top';
  const fits = (text) => context.measureText(text).width <= WIDTH - 2 * MARGIN;
  coverLines(title, fits, MAX_LINES).forEach((line, i) => {
    context.fillText(line, MARGIN, MARGIN + 24 + i * LINE_PX);
  });

  context.fillStyle = '#3a4a6b';
  context.font = `bold ${TITLE_PX * 0.7}px sans-serif`;
  context.textBaseline = 'bottom';
  context.fillText(label.toUpperCase(), MARGIN, HEIGHT - MARGIN);

  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
  if (!blob) throw new CoreError('表紙の画像化に失敗しました');
  return blob;
}
