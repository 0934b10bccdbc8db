// One function per core command. Each resolves to the command's reply (parsed
// JSON, or an ArrayBuffer for byte replies; a Blob for page images and
// thumbnails, which go straight into object URLs, unless the caller asks for
// the bytes) and rejects with a CoreError.
import { toCoreError } from './errors.js';
import { invoke } from './shell.js';

function call(name, args, options = undefined) {
  return invoke(name, args, options).catch((reason) => {
    throw toCoreError(reason);
  });
}

/** Opens an archive book: {count, initialIndex}. */
export const openArchive = (path, reset) => call('open_archive', { path, reset });
/** Opens a folder book (or an image's folder): {count, initialIndex, dir}. */
export const openFolder = (path, recursive, reset) =>
  call('open_folder', { path, recursive, reset });
/** The bytes of page `index` of the open book, as a Blob. */
export const getPage = (index) => call('get_page', { index }, { bytesAs: 'blob' });
/** The paths of the volumes beside `anchor`. */
export const listVolumes = (anchor) => call('list_volumes', { anchor });
/** Whether the folder holds folders. */
export const hasSubfolders = (path) => call('has_subfolders', { path });
/** The folder's rows for the folder tree. */
export const listTreeDir = (path) => call('list_tree_dir', { path });
/** The folder above `path`, or null at the top. */
export const getParentDir = (path) => call('get_parent_dir', { path });
/** The names of the texts enclosed in the open archive. */
export const listArchiveTexts = () => call('list_archive_texts', {});
/** One enclosed text of the open archive. */
export const readArchiveText = (name) => call('read_archive_text', { name });
/** A text file, decoded. */
export const readTextFile = (path) => call('read_text_file', { path });
/** A whole file's bytes. */
export const readFileBytes = (path) => call('read_file_bytes', { path });
/** The JPEG thumbnail of page `index`, as a Blob or, `bytesAs` 'arrayBuffer', its bytes. */
export const getThumbnail = (index, bytesAs = 'blob') => call('get_thumbnail', { index }, { bytesAs });
/** The background thumbnail job's counters: {completed, total}. */
export const getThumbProgress = () => call('get_thumb_progress', {});
/** [width, height, animated] of page `index`. */
export const getPageDims = (index) => call('get_page_dims', { index });
/** The JPEG of page `index` resized to width × height. */
export const getPageResized = (index, width, height) =>
  call('get_page_resized', { index, width, height });
/** {lastOpened, positions, endBehavior}. */
export const getHistory = () => call('get_history', {});
/** Records the reading position of `anchor`. */
export const savePosition = (anchor, page) => call('save_position', { anchor, page });
/** "loop" or "next". */
export const setEndBehavior = (mode) => call('set_end_behavior', { mode });
/** The resize settings. */
export const getSettings = () => call('get_settings', {});
/** Replaces the resize settings. */
export const setSettings = (settings) => call('set_settings', { settings });
/** The shelf's books. */
export const listShelf = () => call('list_shelf', {});
/** Whether `anchor` is on the shelf. */
export const isInShelf = (anchor) => call('is_in_shelf', { anchor });
/**
 * Puts `anchor` on the shelf with page `page` as its cover: `thumb` (Base64
 * JPEG within 360 × 360), or when null the open archive's page thumbnail.
 */
export const addToShelf = (anchor, page, thumb = null) =>
  call('add_to_shelf', { anchor, page, thumb });
/** Takes `anchor` off the shelf. */
export const removeFromShelf = (anchor) => call('remove_from_shelf', { anchor });
/** The bookmarks of `anchor`, or of every book when `anchor` is null. */
export const listBookmarks = (anchor) => call('list_bookmarks', { anchor });
/** The id of the bookmark at `anchor`, `page`, or null. */
export const findBookmark = (anchor, page) => call('find_bookmark', { anchor, page });
/** Adds a bookmark and returns it; `thumb` as for addToShelf. */
export const addBookmark = (anchor, page, thumb = null) =>
  call('add_bookmark', { anchor, page, thumb });
/** Removes bookmark `id`. */
export const removeBookmark = (id) => call('remove_bookmark', { id });
/** The path the program was started with, or null. */
export const getLaunchPath = () => call('get_launch_path', {});
