// The event bus: what happened, told by the module where it happened to the
// modules that react. Events and their details, with who dispatches them:
//
//   openStarted {}                          opener: an open began
//   bookOpened {kind, anchor, pageCount, text, markdown}
//                                           opener: the state holds the new book
//                                           (text and markdown for a text book)
//   pageChanged {index}                     navigation: pageIndex moved in the book
//   pageShown {kind, index, count, pagesShown}
//                                           page view, text reader: a page is on screen
//   viewChanged {display, viewer, canPan, zoom, pan}
//                                           page view: layout, zoom or pan changed
//   displayModeChanged {fitMode, spreadMode, bindMode, rotation}
//                                           page view
//   panDragStarted {}                       page view
//   panDragEnded {swallowClick}             page view, navigator: a drag ended and the
//                                           click it makes is not a page turn
//   endBehaviorChanged {mode}               opener
//   cacheUsageChanged {bytes, budget}       page cache
//   pageDrawn {index, generation, canvas}   page cache: a PDF page it asked for is
//                                           drawn, its JPEG still to be made
//   thumbProgressChanged {running, completed, total}
//                                           thumbnail progress (total 0: not known yet)
//   panelOpened {panel} / panelClosed {panel}
//                                           the panel's own component
//   resumeOffered {path, page}              opener's start-up flow
//   noBookAtStart {}                        opener's start-up flow: no book comes
//                                           from the launch path (none given, not
//                                           read, or its open failed)
//
// Dispatch is synchronous. A listener added during a dispatch hears the next
// one; one removed during a dispatch is not called by it any more. A listener
// that throws does not keep the others from hearing the event: its error goes
// to `reportError`, which by default throws it again once the dispatch is
// over, so that the page reports it as uncaught.

export const EVENT_NAMES = Object.freeze([
  'openStarted',
  'bookOpened',
  'pageChanged',
  'pageShown',
  'viewChanged',
  'displayModeChanged',
  'panDragStarted',
  'panDragEnded',
  'endBehaviorChanged',
  'cacheUsageChanged',
  'pageDrawn',
  'thumbProgressChanged',
  'panelOpened',
  'panelClosed',
  'resumeOffered',
  'noBookAtStart',
]);

const reportLater = (error) =>
  queueMicrotask(() => {
    throw error;
  });

// An unknown name is a wiring mistake and throws at once, rather than leaving
// a listener that never hears anything.
export function createEventBus({ names = EVENT_NAMES, reportError = reportLater } = {}) {
  const listeners = new Map(names.map((name) => [name, new Set()]));

  function listenersOf(name) {
    const set = listeners.get(name);
    if (!set) throw new TypeError(`unknown event: ${name}`);
    return set;
  }

  return {
    on(name, listener) {
      listenersOf(name).add(listener);
    },
    off(name, listener) {
      listenersOf(name).delete(listener);
    },
    dispatch(name, detail = {}) {
      const set = listenersOf(name);
      for (const listener of [...set]) {
        if (!set.has(listener)) continue;
        try {
          listener(detail);
        } catch (error) {
          reportError(error);
        }
      }
    },
  };
}
