// The folder tree's order: folders first in either direction, then by the
// chosen key, ties broken by name as a Japanese reader expects (vol2 before
// vol10).

const KIND_RANK = { folder: 0, archive: 1, image: 2, other: 3 };
const kindRank = (kind) => KIND_RANK[kind] ?? 9;

const nameCollator = new Intl.Collator('ja', { numeric: true });

const KEY_ORDER = {
  date: (a, b) => a.mtime - b.mtime,
  size: (a, b) => a.size - b.size,
  kind: (a, b) => kindRank(a.kind) - kindRank(b.kind),
};

// A sorted copy of `rows` (Array.prototype.sort is stable).
export function sortTreeRows(rows, key, ascending) {
  const byKey = KEY_ORDER[key] ?? (() => 0);
  const direction = ascending ? 1 : -1;
  return [...rows].sort((a, b) => {
    if (a.isDir !== b.isDir) return a.isDir ? -1 : 1;
    const order = byKey(a, b) || nameCollator.compare(a.name, b.name);
    return order * direction;
  });
}
