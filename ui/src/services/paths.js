// Path rules of the openers. Paths come from any system, so both separators
// count.

export const ARCHIVE_EXTENSIONS = ['zip', 'cbz', 'rar', 'cbr', '7z', 'cb7'];
export const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp', 'gif', 'avif', 'bmp'];
export const TEXT_EXTENSIONS = ['txt', 'md'];

// The text after the last dot anywhere in the path, lower-cased; a dot in a
// folder name counts too, which sends such paths to the folder opener.
export function extensionOf(path) {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
}

export function baseName(path) {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}

// Which opener a path goes to: "archive", "pdf", "text" or "folder".
export function openerKind(path) {
  const ext = extensionOf(path);
  if (ARCHIVE_EXTENSIONS.includes(ext)) return 'archive';
  if (ext === 'pdf') return 'pdf';
  if (TEXT_EXTENSIONS.includes(ext)) return 'text';
  return 'folder';
}

export const FILE_DIALOG_FILTERS = [
  {
    name: 'アーカイブ・画像・PDF・テキスト',
    extensions: [...ARCHIVE_EXTENSIONS, ...IMAGE_EXTENSIONS, 'pdf', ...TEXT_EXTENSIONS],
  },
];
