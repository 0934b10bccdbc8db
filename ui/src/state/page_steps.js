// Where a page or view step leads, from the shared state alone. Each returns
// one of: null (nothing happens), { page } (show that index), { end } (past
// the last page, in that direction) or { previousVolume: true } (before the
// first page: the previous volume at its last page).

export function pageStep({ pageIndex, pageCount }, direction) {
  if (pageCount === 0) return null;
  const target = pageIndex + direction;
  if (target < 0) return { previousVolume: true };
  if (target >= pageCount) return { end: 1 };
  return { page: target };
}

// A spread is shown from `pageIndex` and the page after it, so stepping by
// the pages shown keeps the reader's own pairing; pairs are not aligned to
// even indices.
export function viewStep(state, direction) {
  const { pageIndex, pageCount, pagesShown, spreadMode, bookKind } = state;
  if (pageCount === 0) return null;
  if (!spreadMode || bookKind === 'text') return pageStep(state, direction);
  let target = pageIndex + direction * pagesShown;
  if (direction < 0 && target < 0 && pageIndex > 0) target = 0;
  if (target >= pageCount) return { end: direction };
  if (target < 0) return { previousVolume: true };
  return target === pageIndex ? null : { page: target };
}

// The page that page `index` stands beside in the spreads the reader steps
// through from the view at `pageIndex` (pairs from `pageIndex` on, two by
// two, both ways), or null: outside spread mode, for the first page of the
// book and for a last page without a partner. Whether both pages are of a
// shape to pair is for the caller to judge.
export function spreadPartner(index, { pageIndex, pageCount, spreadMode }) {
  if (!spreadMode) return null;
  const first = pageIndex + 2 * Math.floor((index - pageIndex) / 2);
  if (first <= 0 || first + 1 >= pageCount) return null;
  return index === first ? first + 1 : first;
}
