// The arithmetic of the paged text reader's columns, apart from the DOM:
// which column a point of the text lies in, and the search for the first
// position of the text that a column reaches.

// The column holding a point `x` px right of the body's left edge, for
// columns `width` px wide and `gap` px apart; each column owns half the gap on
// either side, so that a box ending or starting in the gap still counts.
export function columnAt(x, width, gap) {
  return Math.max(0, Math.floor((x + gap / 2) / (width + gap)));
}

// The least of 0 … count − 1 for which `holds` is true, or count when none
// is; `holds` must be false up to some point and true from there on.
export function firstHolding(count, holds) {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = Math.floor((low + high) / 2);
    if (holds(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}
