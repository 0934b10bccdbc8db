// The paged reader of text books and the enclosed texts of an archive. The
// paged reader lays the text out in columns as wide as itself and shows one
// column at a time, so that text pages turn like image pages. A new layout
// (the reader's width, the font's) keeps the reader's place: it shows the page
// holding the first character of the page shown before, and the last page
// stays the last page.
//
// Hears: bookOpened (renders a text book, hides for other books),
// pageChanged (text books), panelOpened and panelClosed ('tree': the tree
// beside the reader changes its width, as the window's resize does), the
// window's resize. Dispatches: pageShown (text pages), panelOpened,
// panelClosed ('texts'). Asks for no action. Does the 'texts' panel and the
// zoom of a text book (scaleTextFont); its pagination gives the navigation
// the page count.
import * as api from '../bridge/api.js';
import { scaledFontRem } from '../state/prefs.js';
import { renderMarkdown, renderPlainText } from './text_markup.js';
import { createTextPlaces } from './text_places.js';
import './text_reader.css';

const COLUMN_GAP_PX = 48;

export function createTextReader({ state, elements, storage, bus, navigation }) {
  const { textview, textviewBody } = elements;
  const { texts, textsList, textsReader, textsReaderBody } = elements;
  const places = createTextPlaces(textviewBody, COLUMN_GAP_PX);
  // Where the reader is: the page turned to last, in the layout of `laidOut`
  // size (null before the text's first), and its first character once a new
  // layout has needed it. It stays
  // through layouts until the next turn, so that a run of them (a window
  // dragged wider) does not creep back a page each time; a turn costs nothing
  // more than the shift. `position` is null on a page without text.
  let place = { measured: false, position: null, atEnd: false };
  let laidOut = null;

  const setFontSize = () => textviewBody.style.setProperty('--text-size', `${state.textFontRem}rem`);

  // A transform rather than a scroll offset: the browser then moves what it
  // has already painted instead of painting the long column strip again.
  const shiftBody = (px) => {
    textviewBody.style.transform = px ? `translateX(${-px}px)` : '';
  };

  function showTextPage(index) {
    shiftBody(index * (textviewBody.clientWidth + COLUMN_GAP_PX));
    bus.dispatch('pageShown', { kind: 'text', index, count: state.pageCount, pagesShown: 1 });
  }

  function turnToTextPage(index) {
    showTextPage(index);
    place = { measured: false, position: null, atEnd: index === state.pageCount - 1 };
  }

  // Before a new layout, while the font is still the one the page was turned
  // in; the body takes its earlier size for the measure, since the window or
  // the tree may have changed it already.
  function measurePlace() {
    if (place.measured) return;
    if (laidOut === null) {
      place = { ...place, measured: true };
      return;
    }
    const { style } = textviewBody;
    style.width = `${laidOut.width}px`;
    style.height = `${laidOut.height}px`;
    place = { ...place, measured: true, position: places.firstOf(state.pageIndex) };
    style.width = '';
    style.height = '';
  }

  // The page that shows the reader's place in the new layout of `count` pages.
  function pageOfPlace(count) {
    if (place.atEnd) return count - 1;
    if (place.position === null) return state.pageIndex;
    return places.columnOf(place.position) ?? state.pageIndex;
  }

  // `keepPlace`: the text was on screen and is laid out anew; otherwise it is
  // new, and its page number is where it opens.
  function paginateText({ keepPlace }) {
    const width = textviewBody.clientWidth;
    if (textview.classList.contains('hidden') || width <= 0) return;
    shiftBody(0);
    textviewBody.style.columnWidth = `${width}px`;
    textviewBody.style.columnGap = `${COLUMN_GAP_PX}px`;
    textviewBody.style.columnFill = 'auto';
    laidOut = { width, height: textviewBody.clientHeight };
    const count = Math.max(1, Math.round(textviewBody.scrollWidth / (width + COLUMN_GAP_PX)));
    if (keepPlace) {
      navigation.setPageCount(count, pageOfPlace(count));
      showTextPage(state.pageIndex);
    } else {
      navigation.setPageCount(count);
      turnToTextPage(state.pageIndex);
    }
  }

  // A new layout of the text on screen after `change` (of the font, or none
  // when the reader's width has changed), keeping the reader's place.
  function layOutAgain(change) {
    if (textview.classList.contains('hidden') || textviewBody.clientWidth <= 0) return;
    measurePlace();
    change();
    paginateText({ keepPlace: true });
  }

  function renderTextBook(text, isMarkdown) {
    setFontSize();
    textview.classList.remove('hidden');
    // The renderers escape the text first; their markup is all that is parsed.
    textviewBody.innerHTML = isMarkdown ? renderMarkdown(text) : renderPlainText(text);
    places.reset();
    laidOut = null;
    paginateText({ keepPlace: false });
    // Once more after fonts and layout have settled.
    requestAnimationFrame(() => paginateText({ keepPlace: false }));
  }

  function scaleTextFont(factor) {
    const rem = scaledFontRem(state.textFontRem, factor);
    if (rem === state.textFontRem) return;
    state.textFontRem = rem;
    storage.setItem('textFontRem', String(rem));
    layOutAgain(setFontSize);
  }

  async function openEnclosedText(name) {
    let text;
    try {
      text = await api.readArchiveText(name);
    } catch (error) {
      alert(`テキストを開けませんでした: ${error.message}`);
      return;
    }
    textsReaderBody.innerHTML = /\.md$/i.test(name) ? renderMarkdown(text) : renderPlainText(text);
    textsList.classList.add('hidden');
    textsReader.classList.remove('hidden');
    textsReader.scrollTop = 0;
  }

  function showTextNames(names) {
    if (names.length === 0) {
      const empty = document.createElement('div');
      empty.className = 'texts-empty';
      empty.textContent = 'このファイルにテキストは含まれていません。';
      textsList.append(empty);
      return;
    }
    for (const name of names) {
      const button = document.createElement('button');
      button.textContent = name;
      button.addEventListener('click', () => openEnclosedText(name));
      textsList.append(button);
    }
  }

  async function enclosedTexts() {
    state.textsOpen = true;
    textsList.replaceChildren();
    textsList.classList.remove('hidden');
    textsReader.classList.add('hidden');
    texts.classList.remove('hidden');
    bus.dispatch('panelOpened', { panel: 'texts' });
    try {
      showTextNames(await api.listArchiveTexts());
    } catch (error) {
      console.error('同梱テキストの一覧取得に失敗:', error);
    }
  }

  // From a text back to the list, from the list to closed.
  function closeEnclosedTexts() {
    if (!textsReader.classList.contains('hidden')) {
      textsReader.classList.add('hidden');
      textsList.classList.remove('hidden');
      return;
    }
    state.textsOpen = false;
    texts.classList.add('hidden');
    bus.dispatch('panelClosed', { panel: 'texts' });
  }

  elements.textsClose.addEventListener('click', closeEnclosedTexts);
  bus.on('bookOpened', ({ kind, text, markdown }) => {
    if (kind === 'text') renderTextBook(text, markdown);
    else textview.classList.add('hidden');
  });
  bus.on('pageChanged', ({ index }) => {
    if (state.bookKind === 'text') turnToTextPage(index);
  });
  const layOutForNewWidth = () => {
    if (state.bookKind === 'text') layOutAgain(() => {});
  };
  const onTreeShownOrHidden = ({ panel }) => {
    if (panel === 'tree') layOutForNewWidth();
  };
  bus.on('panelOpened', onTreeShownOrHidden);
  bus.on('panelClosed', onTreeShownOrHidden);
  window.addEventListener('resize', layOutForNewWidth);

  return {
    panel: { open: enclosedTexts, close: closeEnclosedTexts, isOpen: () => state.textsOpen },
    scaleTextFont,
  };
}
