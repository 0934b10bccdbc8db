// The cells a grid of equal cells creates: the rows within a margin of the
// visible part, and the space the other rows take above and below them, so
// that the grid scrolls as if every cell were there. Rows start `padding`
// below the grid's top and follow each other every `pitch` pixels (a cell's
// height and the gap).

export function gridRows(count, columns) {
  return Math.ceil(count / columns);
}

// {first, end, before, after}: cells first … end − 1, and the heights left for
// the rows above and below them.
export function gridWindow({ count, columns, pitch, padding, scrollTop, viewHeight, margin }) {
  const rows = gridRows(count, columns);
  const top = scrollTop - padding - margin;
  const bottom = scrollTop - padding + viewHeight + margin;
  const firstRow = Math.min(rows, Math.max(0, Math.floor(top / pitch)));
  const endRow = Math.min(rows, Math.max(firstRow, Math.ceil(bottom / pitch)));
  return {
    first: firstRow * columns,
    end: Math.min(count, endRow * columns),
    before: firstRow * pitch,
    after: (rows - endRow) * pitch,
  };
}

// The scroll position that puts the middle of cell `index` (`cellHeight`
// tall) in the middle of the view, never above the grid's top.
export function centredScrollTop({ index, columns, pitch, padding, cellHeight, viewHeight }) {
  const row = Math.floor(index / columns);
  return Math.max(0, padding + row * pitch + cellHeight / 2 - viewHeight / 2);
}

// The cells within `margin` of the visible part, nearest first: the rows in
// view, then the others by their distance from it, a row below before the
// row as far above (the reader scrolls down more often than up).
export function nearOrder({ count, columns, pitch, padding, scrollTop, viewHeight, margin }) {
  const seen = gridWindow({ count, columns, pitch, padding, scrollTop, viewHeight, margin: 0 });
  const near = gridWindow({ count, columns, pitch, padding, scrollTop, viewHeight, margin });
  const order = [];
  const row = (first) => {
    for (let index = first; index < Math.min(count, first + columns); index += 1) order.push(index);
  };
  for (let index = seen.first; index < seen.end; index += 1) order.push(index);
  for (let below = seen.end, above = seen.first - columns; below < near.end || above >= near.first; ) {
    if (below < near.end) row(below);
    if (above >= near.first) row(above);
    below += columns;
    above -= columns;
  }
  return order;
}
