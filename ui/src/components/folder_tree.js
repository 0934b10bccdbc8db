// The folder tree panel beside the viewer: the folder of the open book with
// that book highlighted, parents one click up, folders expanded in place and
// books opened with one click. Listings are kept for the whole run.
//
// Hears: bookOpened (re-roots at the book's folder). Dispatches: panelOpened,
// panelClosed ('tree'). Actions: openPath.
import * as api from '../bridge/api.js';
import './folder_tree.css';
import { sortTreeRows } from './tree_sort.js';

const OPENABLE_KINDS = new Set(['archive', 'image', 'pdf', 'text']);
const ICONS = { folder: '📁', archive: '🗜️', image: '🖼️' };

export function createFolderTree({ state, storage, bus, actions }) {
  const byId = (id) => document.getElementById(id);
  const panel = byId('tree-panel');
  const scroll = byId('tree-scroll');
  const upButton = byId('tree-up-btn');
  const rootLabel = byId('tree-root-path');
  const sortButtons = [...byId('tree-sortbar').querySelectorAll('button[data-sort]')];
  const labels = new Map();
  let treeRoot = null;
  let treeCurrent = null;
  const treeExpanded = new Set();
  const treeListCache = new Map();
  let sortKey = storage.getItem('treeSortKey') ?? 'name';
  let sortAscending = storage.getItem('treeSortAsc') !== 'false';

  const parentOf = (path) => api.getParentDir(path).catch(() => null);

  async function loadTreeRows(path) {
    if (treeListCache.has(path)) return treeListCache.get(path);
    let rows;
    try {
      rows = await api.listTreeDir(path);
    } catch (error) {
      console.error('フォルダ一覧取得失敗:', error);
      rows = [];
    }
    treeListCache.set(path, rows);
    return rows;
  }

  function loadingNote() {
    const note = document.createElement('p');
    note.style.color = '#888';
    note.textContent = '読み込み中…';
    return note;
  }

  function treePart(className, text) {
    const part = document.createElement('span');
    part.className = className;
    part.textContent = text;
    return part;
  }

  function treeNode(entry) {
    const node = document.createElement('div');
    node.className = 'tree-node';
    const line = document.createElement('div');
    line.className = entry.path === treeCurrent ? 'tree-row current' : 'tree-row';
    line.title = entry.path;
    const expanded = entry.isDir && treeExpanded.has(entry.path);
    let mark = '';
    if (entry.isDir) mark = expanded ? '▼' : '▶';
    line.append(
      treePart('tree-toggle', mark),
      treePart('tree-icon', ICONS[entry.kind] ?? '📄'),
      treePart('tree-name', entry.name),
    );
    line.addEventListener('click', () => {
      if (entry.isDir) toggleTreeFolder(entry.path);
      else if (OPENABLE_KINDS.has(entry.kind)) actions.openPath(entry.path);
    });
    node.append(line);
    if (expanded) {
      const children = document.createElement('div');
      children.className = 'tree-children';
      children.append(...listing(entry.path));
      node.append(children);
    }
    return node;
  }

  function listing(path) {
    const rows = treeListCache.get(path);
    if (rows === undefined) return [loadingNote()];
    return sortTreeRows(rows, sortKey, sortAscending).map(treeNode);
  }

  function renderTree() {
    if (treeRoot === null) {
      scroll.replaceChildren();
      return;
    }
    scroll.replaceChildren(...listing(treeRoot));
  }

  async function toggleTreeFolder(path) {
    if (treeExpanded.has(path)) {
      treeExpanded.delete(path);
      renderTree();
      return;
    }
    treeExpanded.add(path);
    renderTree();
    await loadTreeRows(path);
    renderTree();
  }

  async function setTreeRoot(root, current) {
    treeRoot = root;
    treeCurrent = current;
    rootLabel.textContent = root;
    rootLabel.title = root;
    renderTree();
    await loadTreeRows(root);
    const parent = await parentOf(root);
    // A root set meanwhile owns the button: a slower listing of the root
    // before it would otherwise enable it at the top.
    if (treeRoot !== root) return;
    upButton.disabled = parent === null;
    renderTree();
  }

  async function locateInTree(path) {
    await setTreeRoot((await parentOf(path)) ?? path, path);
  }

  async function treeUp() {
    if (treeRoot === null) return;
    const parent = await parentOf(treeRoot);
    if (parent !== null) await setTreeRoot(parent, treeCurrent);
  }

  function updateSortBar() {
    for (const button of sortButtons) {
      if (!labels.has(button)) labels.set(button, button.textContent);
      const active = button.dataset.sort === sortKey;
      button.classList.toggle('active', active);
      const arrow = sortAscending ? '▲' : '▼';
      button.textContent = active ? labels.get(button) + arrow : labels.get(button);
    }
  }

  for (const button of sortButtons) {
    button.addEventListener('click', () => {
      if (button.dataset.sort === sortKey) sortAscending = !sortAscending;
      else {
        sortKey = button.dataset.sort;
        sortAscending = true;
      }
      storage.setItem('treeSortKey', sortKey);
      storage.setItem('treeSortAsc', String(sortAscending));
      updateSortBar();
      renderTree();
    });
  }
  byId('tree-toggle-btn').addEventListener('click', () => {
    const hidden = panel.classList.toggle('hidden');
    bus.dispatch(hidden ? 'panelClosed' : 'panelOpened', { panel: 'tree' });
  });
  upButton.addEventListener('click', treeUp);
  byId('tree-locate-btn').addEventListener('click', () => {
    if (state.anchor !== null) locateInTree(state.anchor);
  });
  bus.on('bookOpened', ({ anchor }) => locateInTree(anchor));
  updateSortBar();

  // Resolves once the tree shows the folder of `path` with `path` marked.
  return { locateInTree };
}
