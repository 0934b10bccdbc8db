// Places in the paged text reader's body: the first character a column shows
// and the column that shows a character. A place is the character's position
// in the body's text, which a new layout of the same text leaves as it is.
import { columnAt, firstHolding } from '../geometry/text_columns.js';

export function createTextPlaces(body, gap) {
  const range = document.createRange();
  let nodes = null;
  let starts = [];
  let length = 0;

  // After each new content of the body; the list is made when first needed.
  function reset() {
    nodes = null;
  }

  function listed() {
    if (nodes !== null) return;
    nodes = [];
    starts = [];
    length = 0;
    const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      nodes.push(node);
      starts.push(length);
      length += node.length;
    }
  }

  // The first character at or after `position` that is laid out (collapsed
  // white space is not), as its position and box; null when none is.
  function laidOutFrom(position) {
    let n = firstHolding(nodes.length, (k) => starts[k] > position) - 1;
    let offset = position - starts[n];
    for (; n < nodes.length; n += 1, offset = 0) {
      for (; offset < nodes[n].length; offset += 1) {
        range.setStart(nodes[n], offset);
        range.setEnd(nodes[n], offset + 1);
        const box = range.getClientRects()[0];
        if (box !== undefined) return { position: starts[n] + offset, box };
      }
    }
    return null;
  }

  function columnMeasure() {
    const left = body.getBoundingClientRect().left;
    const width = body.clientWidth;
    return (box) => columnAt(box.left - left, width, gap);
  }

  // The position of the first character that column `column` shows; null for
  // a column without text.
  function firstOf(column) {
    listed();
    if (length === 0) return null;
    const columnOf = columnMeasure();
    const reaches = (position) => {
      const found = laidOutFrom(position);
      return found === null || columnOf(found.box) >= column;
    };
    const found = laidOutFrom(firstHolding(length, reaches));
    return found !== null && columnOf(found.box) === column ? found.position : null;
  }

  // The column that shows the character at `position`.
  function columnOf(position) {
    listed();
    const found = laidOutFrom(position);
    return found === null ? null : columnMeasure()(found.box);
  }

  return { reset, firstOf, columnOf };
}
