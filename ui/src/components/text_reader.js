// The paged reader of text books and the enclosed texts of an archive. The
// paged reader lays the text out in columns as wide as itself and shows one
// column at a time, so that text pages turn like image pages.
//
// Hears: bookOpened (renders a text book, hides for other books),
// pageChanged (text books), the window's resize. Dispatches: pageShown (text
// pages), panelOpened, panelClosed ('texts'). Asks for no action. Does the
// 'texts' panel and the zoom of a text book (scaleTextFont); its pagination
// gives the navigation the page count.
import * as api from '../bridge/api.js';
import { scaledFontRem } from '../state/prefs.js';
import { renderMarkdown, renderPlainText } from './text_markup.js';
import './text_reader.css';

const COLUMN_GAP_PX = 48;

export function createTextReader({ state, elements, storage, bus, navigation }) {
  const { textview, textviewBody } = elements;
  const { texts, textsList, textsReader, textsReaderBody } = elements;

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

  function paginateText() {
    const width = textviewBody.clientWidth;
    if (textview.classList.contains('hidden') || width <= 0) return;
    shiftBody(0);
    textviewBody.style.columnWidth = `${width}px`;
    textviewBody.style.columnGap = `${COLUMN_GAP_PX}px`;
    textviewBody.style.columnFill = 'auto';
    navigation.setPageCount(
      Math.max(1, Math.round(textviewBody.scrollWidth / (width + COLUMN_GAP_PX))),
    );
    showTextPage(state.pageIndex);
  }

  function renderTextBook(text, isMarkdown) {
    setFontSize();
    textview.classList.remove('hidden');
    // The renderers escape the text first; their markup is all that is parsed.
    textviewBody.innerHTML = isMarkdown ? renderMarkdown(text) : renderPlainText(text);
    paginateText();
    // Once more after fonts and layout have settled.
    requestAnimationFrame(paginateText);
  }

  function scaleTextFont(factor) {
    const rem = scaledFontRem(state.textFontRem, factor);
    if (rem === state.textFontRem) return;
    state.textFontRem = rem;
    storage.setItem('textFontRem', String(rem));
    setFontSize();
    paginateText();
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
    if (state.bookKind === 'text') showTextPage(index);
  });
  window.addEventListener('resize', () => {
    if (state.bookKind === 'text') paginateText();
  });

  return {
    panel: { open: enclosedTexts, close: closeEnclosedTexts, isOpen: () => state.textsOpen },
    scaleTextFont,
  };
}
